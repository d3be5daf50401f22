import Box from '@mui/material/Box';
import Typography from '@mui/material/Typography';
import { Redirection } from './Redirection';

/** Stands in for a page whose content is not built yet: its name (and `Redirection` where the page owns its bar). */
export function PagePlaceholder({ name, ownBar = false }: { name: string; ownBar?: boolean }) {
  return (
    <Box data-page={name}>
      {ownBar && <Redirection />}
      <Box sx={{ p: 2 }}>
        <Typography variant="h6" component="h1">
          {name}
        </Typography>
      </Box>
    </Box>
  );
}
