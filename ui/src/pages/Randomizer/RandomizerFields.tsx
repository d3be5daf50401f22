// The controls the randomiser's tabs are made of: labelled rows with an
// optional help icon, radio groups of coded choices, the sort and uniform
// pair, and the two number fields of a range.

import HelpOutlineIcon from '@mui/icons-material/HelpOutlineOutlined';
import Box from '@mui/material/Box';
import Checkbox from '@mui/material/Checkbox';
import FormControlLabel from '@mui/material/FormControlLabel';
import Radio from '@mui/material/Radio';
import RadioGroup from '@mui/material/RadioGroup';
import TextField from '@mui/material/TextField';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { GENERAL_RANDOMIZER, HELP, SORT_CHOICES, type Choice } from './randomizerConstants';
import type { Ordering, Range } from './randomizerModel';

const LABEL_WIDTH = 128;
const controlText = { '& .MuiFormControlLabel-label': { fontSize: 13 } };

/** A label with, when given, a help icon whose tooltip is a fixed text (a key of the tables). */
export function HelpLabel({ label, help, id }: { label: string; help?: string; id?: string }) {
  const { t } = useTranslation();
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.5, minHeight: 30 }}>
      <Typography id={id} component="span" sx={{ fontSize: 13, fontWeight: 500 }}>
        {t(label)}
      </Typography>
      {help && (
        <Tooltip title={t(help)} placement="top" arrow>
          <HelpOutlineIcon
            tabIndex={0}
            titleAccess={t(help)}
            data-help={help}
            sx={{ fontSize: 15, color: 'text.secondary', cursor: 'help' }}
          />
        </Tooltip>
      )}
    </Box>
  );
}

/** A labelled line: the label on the left (or above, for `stacked`), its controls beside it. */
export function Field({
  label,
  help,
  id,
  stacked = false,
  children,
}: {
  label: string;
  help?: string;
  id: string;
  stacked?: boolean;
  children: ReactNode;
}) {
  return (
    <Box
      data-field={id}
      sx={{ display: 'flex', flexDirection: stacked ? 'column' : 'row', alignItems: stacked ? 'stretch' : 'center' }}
    >
      <Box sx={{ width: stacked ? 'auto' : LABEL_WIDTH, flexShrink: 0 }}>
        <HelpLabel label={label} help={help} id={`${id}-label`} />
      </Box>
      <Box sx={{ minWidth: 0 }}>{children}</Box>
    </Box>
  );
}

/** A radio group of coded choices under a labelled line. */
export function ChoiceField<C extends string>({
  id,
  label,
  help,
  choices,
  value,
  onChange,
  column = false,
  stacked = false,
}: {
  id: string;
  label: string;
  help?: string;
  choices: readonly Choice<C>[];
  value: C;
  onChange: (code: C) => void;
  column?: boolean;
  stacked?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <Field id={id} label={label} help={help} stacked={stacked}>
      <RadioGroup
        row={!column}
        name={id}
        value={value}
        aria-labelledby={`${id}-label`}
        onChange={(_, code) => {
          const choice = choices.find((c) => c.code === code);
          if (choice) onChange(choice.code);
        }}
      >
        {choices.map((c) => (
          <FormControlLabel
            key={c.code}
            value={c.code}
            control={<Radio size="small" sx={{ p: 0.5 }} />}
            label={t(c.label)}
            sx={{ mr: 1.5, ml: 0, ...controlText }}
          />
        ))}
      </RadioGroup>
    </Field>
  );
}

/** "Sort" and, while the sort is not random, "Uniform". */
export function OrderingFields({
  id,
  value,
  onChange,
  stacked = false,
}: {
  id: string;
  value: Ordering;
  onChange: (value: Partial<Ordering>) => void;
  stacked?: boolean;
}) {
  const { t } = useTranslation();
  return (
    <>
      <ChoiceField
        id={`${id}-sort`}
        label="Sort"
        help={HELP.SORT}
        choices={SORT_CHOICES}
        value={value.sort}
        onChange={(sort) => onChange({ sort })}
        stacked={stacked}
      />
      {value.sort !== GENERAL_RANDOMIZER.SORT.RANDOM && (
        <Box sx={{ display: 'flex', alignItems: 'center', gap: 0.5 }}>
          <FormControlLabel
            control={
              <Checkbox
                size="small"
                name={`${id}-uniform`}
                checked={value.uniform}
                onChange={(_, uniform) => onChange({ uniform })}
                sx={{ p: 0.5 }}
              />
            }
            label={t('Uniform')}
            sx={{ ml: 0, mr: 0.5, ...controlText }}
          />
          <HelpLabel label="" help={HELP.UNIFORM} />
        </Box>
      )}
    </>
  );
}

/**
 * The two number fields of a range. `limit` (angle, transparency) turns every
 * edit into a whole number within the field's bounds; without it the field
 * keeps whatever the number field holds.
 */
export function RangeFields({
  id,
  value,
  onChange,
  limit,
  bounds,
  invalid,
  labelId,
}: {
  id: string;
  value: Range;
  onChange: (value: Partial<Range>) => void;
  limit?: (text: string) => string;
  bounds?: { min: number; max: number };
  invalid: { min: boolean; max: boolean };
  /** Id of the label that names both fields (the surrounding field's). */
  labelId: string;
}) {
  const field = (which: keyof Range) => (
    <TextField
      id={`${id}-${which}`}
      type="number"
      size="small"
      value={value[which]}
      error={invalid[which]}
      onChange={(e) => onChange({ [which]: limit ? limit(e.target.value) : e.target.value })}
      slotProps={{
        htmlInput: { min: bounds?.min, max: bounds?.max, step: 1, 'aria-labelledby': labelId },
      }}
      sx={{ width: 92, '& .MuiInputBase-input': { py: 0.6, fontSize: 13 } }}
    />
  );
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, py: 0.25 }}>
      {field('min')}
      <Typography component="span" sx={{ fontSize: 13 }}>
        --
      </Typography>
      {field('max')}
    </Box>
  );
}
