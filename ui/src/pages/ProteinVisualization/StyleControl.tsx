// Pieces the three style controls share: the small label above a control
// and the labelled selector.

import FormControl from '@mui/material/FormControl';
import InputLabel from '@mui/material/InputLabel';
import Select, { type SelectChangeEvent } from '@mui/material/Select';
import Typography from '@mui/material/Typography';
import type { ReactNode } from 'react';
import type { StructureStyling } from './styleConstants';

export const SCOPE = 'protein';

export interface StyleControlProps {
  viewer: StructureStyling;
}

export function Label({ children }: { children: ReactNode }) {
  return (
    <Typography variant="body2" sx={{ mt: 0.75, mb: 0.75, fontWeight: 500, lineHeight: 1.2 }}>
      {children}
    </Typography>
  );
}

export function Selector<T extends string>(props: {
  id: string;
  label: string;
  value: T;
  onChange: (value: T) => void;
  children: ReactNode;
}) {
  const labelId = `${props.id}-label`;
  return (
    <FormControl size="small" fullWidth>
      <InputLabel id={labelId}>{props.label}</InputLabel>
      <Select
        labelId={labelId}
        id={props.id}
        label={props.label}
        value={props.value}
        onChange={(e: SelectChangeEvent<T>) => props.onChange(e.target.value as T)}
        MenuProps={{ slotProps: { paper: { sx: { maxHeight: 320 } } } }}
      >
        {props.children}
      </Select>
    </FormControl>
  );
}
