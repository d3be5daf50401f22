import Box from '@mui/material/Box';
import Divider from '@mui/material/Divider';
import Fab from '@mui/material/Fab';
import Tab from '@mui/material/Tab';
import Tabs from '@mui/material/Tabs';
import Typography from '@mui/material/Typography';
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAddinLink } from '../../addin/useAddinLink';
import { PAGE_GREETING } from '../../addin/wire';
import { titleBarHeight } from '../../components/LUMORABar';
import { ColorTab, LimitedRangeTab, PositionTab, SizeTab } from './RandomizerTabs';
import {
  emptyBounds,
  run,
  START_STATE,
  TABS,
  type RandomizerState,
  type TabIndex,
  type TabKey,
} from './randomizerModel';
import { describeRequest } from './requestPreview';

const WINDOW_HEIGHT = 447;
const TABS_HEIGHT = 48;

/**
 * The randomiser (route "/2"): five tabs of parameters for one kind of random
 * change to the selected shapes. "Check result" puts the ranges in order and
 * sends the shown tab's parameters to the add-in, which draws the values.
 */
export function Randomizer() {
  const { t } = useTranslation();
  const link = useAddinLink();
  const [tab, setTab] = useState<TabIndex>(0);
  const [state, setState] = useState<RandomizerState>(START_STATE);

  // The add-in hears this page again after every redraw (queued while the link is down).
  useEffect(() => {
    link.send(PAGE_GREETING);
  });

  const change = useCallback(
    <K extends TabKey>(key: K) =>
      (changes: Partial<RandomizerState[K]>) =>
        setState((s) => ({ ...s, [key]: { ...s[key], ...changes } })),
    [],
  );

  const invalid = emptyBounds(tab, state);
  const blocked = invalid.min || invalid.max;

  const checkResult = () => {
    if (blocked) return;
    const next = run(tab, state);
    setState(next.state);
    link.send(next.message);
  };

  let body;
  switch (tab) {
    case 0:
      body = <ColorTab value={state.color} onChange={change('color')} />;
      break;
    case 1:
      body = <SizeTab value={state.size} onChange={change('size')} invalid={invalid} />;
      break;
    case 2:
      body = <PositionTab value={state.position} onChange={change('position')} />;
      break;
    case 3:
      body = <LimitedRangeTab kind="angle" value={state.angle} onChange={change('angle')} invalid={invalid} />;
      break;
    case 4:
      body = (
        <LimitedRangeTab
          kind="transparency"
          value={state.transparency}
          onChange={change('transparency')}
          invalid={invalid}
        />
      );
      break;
  }

  return (
    <Box
      data-page="Randomizer"
      data-tab={TABS[tab].key}
      sx={{ position: 'relative', height: '100%', display: 'flex', flexDirection: 'column' }}
    >
      <Tabs
        value={tab}
        onChange={(_, index: TabIndex) => setTab(index)}
        variant="fullWidth"
        sx={{ minHeight: TABS_HEIGHT, height: TABS_HEIGHT }}
      >
        {TABS.map((x) => (
          <Tab key={x.key} id={`randomizer-tab-${x.key}`} label={t(x.label)} sx={{ minHeight: TABS_HEIGHT }} />
        ))}
      </Tabs>
      <Divider />
      <Box
        role="tabpanel"
        aria-labelledby={`randomizer-tab-${TABS[tab].key}`}
        sx={{
          flex: 1,
          minHeight: 0,
          maxHeight: WINDOW_HEIGHT - titleBarHeight - TABS_HEIGHT,
          overflowY: 'auto',
          px: 2,
          pt: 1,
          // Room for the preview line and the floating button.
          pb: 7,
          boxSizing: 'border-box',
        }}
      >
        {body}
      </Box>
      <Typography
        id="randomizer-preview"
        aria-live="polite"
        sx={{
          position: 'absolute',
          left: 16,
          right: 168,
          bottom: 14,
          fontSize: 12,
          lineHeight: 1.35,
          color: 'text.secondary',
          bgcolor: 'background.paper',
        }}
      >
        {describeRequest(tab, state, t)}
      </Typography>
      <Fab
        id="randomizer-run"
        variant="extended"
        color="primary"
        size="medium"
        disabled={blocked}
        onClick={checkResult}
        sx={{ position: 'absolute', right: 16, bottom: 12, textTransform: 'none' }}
      >
        {t('Check result')}
      </Fab>
    </Box>
  );
}
