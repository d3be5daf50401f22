// The controls of each randomiser tab. Each tab edits its own slice of the
// page's state; hidden controls keep their values (they still travel).

import Box from '@mui/material/Box';
import {
  COLOR_RANDOMIZER,
  COLOR_RANGE_CHOICES,
  COLOR_TYPE_CHOICES,
  COLOR_VARIABLE_CHOICES,
  HELP,
  ANGLE_LIMITS,
  POSITION_RANDOMIZER,
  POSITION_TYPE_CHOICES,
  SIZE_RANDOMIZER,
  SIZE_SCHEME_CHOICES,
  TRANSPARENCY_LIMITS,
} from './randomizerConstants';
import { ChoiceField, Field, OrderingFields, RangeFields } from './RandomizerFields';
import { HslPicker } from './HslPicker';
import {
  limitAngle,
  limitTransparency,
  type ColorParams,
  type PositionParams,
  type RangeParams,
  type SizeParams,
} from './randomizerModel';

interface TabProps<T> {
  value: T;
  onChange: (changes: Partial<T>) => void;
}

type Invalid = { min: boolean; max: boolean };

export function ColorTab({ value, onChange }: TabProps<ColorParams>) {
  return (
    <>
      <ChoiceField
        id="color-type"
        label="Type"
        help={HELP.COLOR_TYPE}
        choices={COLOR_TYPE_CHOICES}
        value={value.type}
        onChange={(type) => onChange({ type })}
      />
      <ChoiceField
        id="color-range"
        label="Range"
        help={HELP.COLOR_RANGE}
        choices={COLOR_RANGE_CHOICES}
        value={value.range}
        onChange={(range) => onChange({ range })}
      />
      {value.range === COLOR_RANDOMIZER.RANGE.CONTROLLED && (
        <Box sx={{ display: 'flex', gap: 2, mt: 0.5 }}>
          <Field id="color-initial" label="Initial color" help={HELP.INITIAL_COLOR} stacked>
            <HslPicker value={value} onChange={onChange} />
          </Field>
          <Box sx={{ minWidth: 0 }}>
            <ChoiceField
              id="color-variable"
              label="Variable"
              help={HELP.VARIABLE}
              choices={COLOR_VARIABLE_CHOICES}
              value={value.variable}
              onChange={(variable) => onChange({ variable })}
              stacked
            />
            <OrderingFields id="color" value={value} onChange={onChange} stacked />
          </Box>
        </Box>
      )}
    </>
  );
}

export function SizeTab({ value, onChange, invalid }: TabProps<SizeParams> & { invalid: Invalid }) {
  return (
    <>
      <Field id="size-change-range" label="Change range">
        <RangeFields id="size" labelId="size-change-range-label" value={value} onChange={onChange} invalid={invalid} />
      </Field>
      <ChoiceField
        id="size-scheme"
        label="Scheme"
        help={HELP.SCHEME}
        choices={SIZE_SCHEME_CHOICES}
        value={value.scheme}
        onChange={(scheme) => onChange({ scheme })}
        column
      />
      {/* The same two values again, beside their help. */}
      <Field id="size-range" label="Change range" help={HELP.RANGE}>
        <RangeFields id="size-range" labelId="size-range-label" value={value} onChange={onChange} invalid={invalid} />
      </Field>
      {value.scheme !== SIZE_RANDOMIZER.SCEHEM.RWRH && <OrderingFields id="size" value={value} onChange={onChange} />}
    </>
  );
}

export function PositionTab({ value, onChange }: TabProps<PositionParams>) {
  return (
    <>
      <ChoiceField
        id="position-type"
        label="Type"
        help={HELP.POSITION_TYPE}
        choices={POSITION_TYPE_CHOICES}
        value={value.type}
        onChange={(type) => onChange({ type })}
      />
      {value.type !== POSITION_RANDOMIZER.TYPE.WITHIN_SLIDE && (
        <OrderingFields id="position" value={value} onChange={onChange} />
      )}
    </>
  );
}

export function LimitedRangeTab({
  kind,
  value,
  onChange,
  invalid,
}: TabProps<RangeParams> & { kind: 'angle' | 'transparency'; invalid: Invalid }) {
  const angle = kind === 'angle';
  return (
    <>
      <Field id={`${kind}-range`} label={angle ? 'Angle range' : 'Transparency range'} help={HELP.RANGE}>
        <RangeFields
          id={kind}
          labelId={`${kind}-range-label`}
          value={value}
          onChange={onChange}
          limit={angle ? limitAngle : limitTransparency}
          bounds={angle ? ANGLE_LIMITS : TRANSPARENCY_LIMITS}
          invalid={invalid}
        />
      </Field>
      <OrderingFields id={kind} value={value} onChange={onChange} />
    </>
  );
}
