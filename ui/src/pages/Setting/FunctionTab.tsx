import Box from '@mui/material/Box';
import Checkbox from '@mui/material/Checkbox';
import Divider from '@mui/material/Divider';
import FormControlLabel from '@mui/material/FormControlLabel';
import Switch from '@mui/material/Switch';
import type { ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import {
  columnOn,
  columnPositions,
  offeredGroups,
  QUICK_TOOL_LABELS,
  setColumn,
  setQuickTool,
  setTool,
  Tool,
  TOOL_LABELS,
  type Column,
  type ToolFlags,
} from './toolRules';

const labelSx = { '& .MuiFormControlLabel-label': { fontSize: 13 }, ml: 0, mr: 0, height: 28 };

function ToolBox({
  id,
  label,
  checked,
  onChange,
}: {
  id: string;
  label: string;
  checked: boolean;
  onChange: (on: boolean) => void;
}) {
  const { t } = useTranslation();
  return (
    <FormControlLabel
      sx={labelSx}
      label={t(label)}
      control={<Checkbox size="small" id={id} checked={checked} onChange={(_, on) => onChange(on)} sx={{ p: 0.5 }} />}
    />
  );
}

function ToolColumn({
  column,
  title,
  on,
  onSwitch,
  children,
}: {
  column: Column;
  title: string;
  on: boolean;
  onSwitch: (on: boolean) => void;
  children: ReactNode;
}) {
  const { t } = useTranslation();
  return (
    <Box data-column={column} sx={{ flex: 1, minWidth: 0, px: 1.5, display: 'flex', flexDirection: 'column' }}>
      <FormControlLabel
        sx={{
          ...labelSx,
          mb: 0.5,
          justifyContent: 'space-between',
          '& .MuiFormControlLabel-label': { fontWeight: 600, fontSize: 14 },
        }}
        labelPlacement="start"
        label={t(title)}
        control={<Switch size="small" id={`switch-${column}`} checked={on} onChange={(_, value) => onSwitch(value)} />}
      />
      {children}
    </Box>
  );
}

/**
 * The three tool columns. Every switch or box produces the next flags through
 * the tool rules and hands them to `onChange`.
 */
export function FunctionTab({
  flags,
  appType,
  onChange,
}: {
  flags: ToolFlags;
  appType: string;
  onChange: (next: ToolFlags) => void;
}) {
  const selectBoxes = columnPositions('select', appType);
  const { quickTools } = offeredGroups(appType);
  const toolBox = (position: number) => (
    <ToolBox
      key={position}
      id={`tool-${position}`}
      label={TOOL_LABELS[position] ?? ''}
      checked={flags.tools[position] ?? true}
      onChange={(on) => onChange(setTool(flags, position, on))}
    />
  );
  const switchFor = (column: Column) => ({
    on: columnOn(flags, column, appType),
    onSwitch: (on: boolean) => onChange(setColumn(flags, column, on, appType)),
  });
  return (
    <Box sx={{ display: 'flex', py: 1.5, height: '100%' }}>
      <ToolColumn column="color" title="color tools" {...switchFor('color')}>
        {[Tool.PALETTES, Tool.PALETTE_GENERATOR].map(toolBox)}
      </ToolColumn>
      <Divider orientation="vertical" flexItem />
      <ToolColumn column="select" title="select tools" {...switchFor('select')}>
        {selectBoxes.map(toolBox)}
      </ToolColumn>
      {quickTools && (
        <>
          <Divider orientation="vertical" flexItem />
          <ToolColumn column="quick" title="Quick Tools" {...switchFor('quick')}>
            {QUICK_TOOL_LABELS.map((label, index) => (
              <ToolBox
                key={label}
                id={`quick-${index}`}
                label={label}
                checked={flags.quick[index] ?? true}
                onChange={(on) => onChange(setQuickTool(flags, index, on))}
              />
            ))}
          </ToolColumn>
        </>
      )}
    </Box>
  );
}
