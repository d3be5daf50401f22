import CategoryIcon from '@mui/icons-material/Category';
import ChevronLeftIcon from '@mui/icons-material/ChevronLeft';
import CoronavirusIcon from '@mui/icons-material/Coronavirus';
import ExpandMoreIcon from '@mui/icons-material/ExpandMore';
import FavoriteIcon from '@mui/icons-material/Favorite';
import GestureIcon from '@mui/icons-material/Gesture';
import HubIcon from '@mui/icons-material/Hub';
import LayersIcon from '@mui/icons-material/Layers';
import MonitorHeartIcon from '@mui/icons-material/MonitorHeart';
import ScienceIcon from '@mui/icons-material/Science';
import VaccinesIcon from '@mui/icons-material/Vaccines';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import CircularProgress from '@mui/material/CircularProgress';
import IconButton from '@mui/material/IconButton';
import ListItemButton from '@mui/material/ListItemButton';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import type { ComponentType } from 'react';
import { useTranslation } from 'react-i18next';
import { FittedText } from '../../components/FittedText';
import { BrandLogo } from '../../components/BrandLogo';
import { PRIMARY_MAIN } from '../../utils/constants';
import type { TreeState } from './categoryChoice';
import type { CategoryNode } from './materialApi';

export const SIDEBAR_WIDTH = 210;
export const SIDEBAR_COLLAPSED_WIDTH = 60;

/** Icons of the known top-level categories in the collapsed side bar. */
const TOP_ICONS: Readonly<Record<string, ComponentType<{ sx?: object }>>> = {
  L_CT: CoronavirusIcon,
  L_P: HubIcon,
  L_NA: GestureIcon,
  L_M: LayersIcon,
  L_C: ScienceIcon,
  L_HA: MonitorHeartIcon,
  L_MS: VaccinesIcon,
  L_GI: CategoryIcon,
};

export interface SideBarProps {
  collapsed: boolean;
  onToggleCollapsed: () => void;
  categories: CategoryNode[];
  categoriesLoading: boolean;
  categoriesFailed: boolean;
  onRetryCategories: () => void;
  tree: TreeState;
  favouritesView: boolean;
  onFavourites: () => void;
  onToggleNode: (code: string) => void;
  onSelectLeaf: (code: string) => void;
  onSelectTop: (code: string) => void;
}

function BrandMark() {
  return (
    <svg role="img" aria-label="lumora" viewBox="0 0 32 32" width={28} height={28}>
      <circle cx="16" cy="16" r="12" fill={PRIMARY_MAIN} />
      <circle cx="16" cy="16" r="5" fill="#fff" />
    </svg>
  );
}

function TreeRows({
  nodes,
  depth,
  tree,
  onToggleNode,
  onSelectLeaf,
}: {
  nodes: CategoryNode[];
  depth: number;
  tree: TreeState;
  onToggleNode: (code: string) => void;
  onSelectLeaf: (code: string) => void;
}) {
  return (
    <>
      {nodes.map((node) => {
        const branch = node.children.length > 0;
        const open = branch && tree.expanded.includes(node.code);
        return (
          <Box
            key={node.code}
            role="treeitem"
            aria-expanded={branch ? open : undefined}
            aria-selected={tree.selected === node.code}
          >
            <ListItemButton
              dense
              selected={tree.selected === node.code}
              data-category={node.code}
              onClick={() => (branch ? onToggleNode(node.code) : onSelectLeaf(node.code))}
              sx={{ pl: 1 + depth * 1.5, py: 0.25, minHeight: 28 }}
            >
              <Box sx={{ width: 18, display: 'flex', flexShrink: 0 }}>
                {branch && (
                  <ExpandMoreIcon
                    sx={{
                      width: 16,
                      height: 16,
                      transform: open ? 'none' : 'rotate(-90deg)',
                      transition: 'transform 150ms',
                    }}
                  />
                )}
              </Box>
              <FittedText text={node.label} placement="right" sx={{ fontSize: 13, flex: 1 }} />
            </ListItemButton>
            {open && (
              <Box role="group">
                <TreeRows
                  nodes={node.children}
                  depth={depth + 1}
                  tree={tree}
                  onToggleNode={onToggleNode}
                  onSelectLeaf={onSelectLeaf}
                />
              </Box>
            )}
          </Box>
        );
      })}
    </>
  );
}

/**
 * The browser's side bar: the brand and the collapse toggle, "My Favorite",
 * and the category tree (expanded) or one icon per top-level category
 * (collapsed).
 */
export function SideBar4OnlineMaterial(props: SideBarProps) {
  const { t } = useTranslation();
  const { collapsed, tree, favouritesView, categories } = props;

  return (
    <Box
      component="nav"
      aria-label={t('Material Library')}
      data-collapsed={collapsed}
      sx={{
        width: collapsed ? SIDEBAR_COLLAPSED_WIDTH : SIDEBAR_WIDTH,
        transition: 'width 200ms',
        flexShrink: 0,
        height: '100%',
        display: 'flex',
        flexDirection: 'column',
        bgcolor: '#FAFBFD',
        borderRight: '1px solid #EEEEEE',
        overflow: 'hidden',
      }}
    >
      <ListItemButton
        onClick={props.onToggleCollapsed}
        aria-label={t('Collapse side bar')}
        aria-expanded={!collapsed}
        data-testid="sidebar-toggle"
        sx={{ height: 48, flexGrow: 0, justifyContent: 'space-between', px: 1.5 }}
      >
        {collapsed ? <BrandMark /> : <BrandLogo height={22} />}
        <ChevronLeftIcon sx={{ transform: collapsed ? 'rotate(180deg)' : 'none', transition: 'transform 200ms' }} />
      </ListItemButton>

      {collapsed ? (
        <Box
          sx={{ display: 'flex', flexDirection: 'column', alignItems: 'center', gap: 0.5, pt: 1, overflowY: 'auto' }}
        >
          <Tooltip title={t('My Favorite')} placement="right">
            <IconButton
              aria-label={t('My Favorite')}
              aria-pressed={favouritesView}
              onClick={props.onFavourites}
              data-testid="favourites-button"
              sx={{ color: favouritesView ? '#F74C43' : 'text.secondary' }}
            >
              <FavoriteIcon />
            </IconButton>
          </Tooltip>
          {categories.map((c) => {
            const Icon = TOP_ICONS[c.code];
            if (!Icon) return null;
            const selected = tree.selected === c.code;
            return (
              <Tooltip key={c.code} title={c.label} placement="right">
                <IconButton
                  aria-label={c.label}
                  aria-pressed={selected}
                  data-category-icon={c.code}
                  onClick={() => props.onSelectTop(c.code)}
                  sx={{
                    color: selected ? PRIMARY_MAIN : 'text.secondary',
                    bgcolor: selected ? '#DEEBFC' : 'transparent',
                  }}
                >
                  <Icon sx={{ width: 25, height: 25 }} />
                </IconButton>
              </Tooltip>
            );
          })}
        </Box>
      ) : (
        <>
          <ListItemButton
            selected={favouritesView}
            onClick={props.onFavourites}
            data-testid="favourites-button"
            sx={{ flexGrow: 0, gap: 1, py: 0.75 }}
          >
            <FavoriteIcon sx={{ width: 18, height: 18, color: '#F74C43' }} />
            <Typography sx={{ fontSize: 14 }}>{t('My Favorite')}</Typography>
          </ListItemButton>
          <Box role="tree" aria-label={t('Material Library')} sx={{ maxHeight: 365, overflowY: 'auto', pb: 1 }}>
            {props.categoriesLoading && categories.length === 0 && (
              <Box sx={{ display: 'flex', justifyContent: 'center', pt: 2 }}>
                <CircularProgress size={20} aria-label={t('Loading...')} />
              </Box>
            )}
            {props.categoriesFailed && categories.length === 0 && (
              <Box sx={{ px: 1.5, pt: 1 }}>
                <Typography sx={{ fontSize: 12, color: 'text.secondary' }}>
                  {t('Could not load. Check your network and try again.')}
                </Typography>
                <Button size="small" onClick={props.onRetryCategories}>
                  {t('Retry')}
                </Button>
              </Box>
            )}
            <TreeRows
              nodes={categories}
              depth={0}
              tree={tree}
              onToggleNode={props.onToggleNode}
              onSelectLeaf={props.onSelectLeaf}
            />
          </Box>
        </>
      )}
    </Box>
  );
}
