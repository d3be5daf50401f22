import Box from '@mui/material/Box';
import Typography from '@mui/material/Typography';

/** Stands in for a page whose content is not built yet. */
export function PagePlaceholder({ name }: { name: string }) {
  return (
    <Box data-page={name} sx={{ p: 2 }}>
      <Typography variant="h6" component="h1">
        {name}
      </Typography>
    </Box>
  );
}
