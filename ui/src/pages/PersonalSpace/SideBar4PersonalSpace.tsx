import CreateNewFolderIcon from '@mui/icons-material/CreateNewFolder';
import FolderIcon from '@mui/icons-material/Folder';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import IconButton from '@mui/material/IconButton';
import ListItemButton from '@mui/material/ListItemButton';
import Menu from '@mui/material/Menu';
import MenuItem from '@mui/material/MenuItem';
import Popover from '@mui/material/Popover';
import TextField from '@mui/material/TextField';
import Tooltip from '@mui/material/Tooltip';
import Typography from '@mui/material/Typography';
import { useRef, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { BrandLogo } from '../../components/BrandLogo';
import { FittedText } from '../../components/FittedText';
import { hostLog, logError, PAGE_PATHS } from '../../host';
import { useSingleFlight } from '../../hooks/useSingleFlight';
import { message } from '../../notices';
import { personalSpace, SpaceRequestError, type Folder } from '../../services/personalSpace';
import { folderNameProblem, renamed } from './folderRules';

export const SIDEBAR_SCOPE = 'sidebar-personal-space';
export const SIDEBAR_WIDTH = 210;
/** Where the name popover is centred, in window pixels. */
const NAME_POPOVER_AT = { left: 450, top: 250 };

export interface SideBarProps {
  folders: Folder[];
  setFolders: (change: (folders: Folder[]) => Folder[]) => void;
  selected: Folder | null;
  /** Selects a folder (or none). */
  onSelect: (folder: Folder | null) => void;
}

/** The webview's own alert, for the fixed texts of the name checks. */
function alertText(text: string): void {
  window.alert(text);
}

/**
 * The personal space's side bar: the folder list with create, rename (right
 * click) and delete (right click, confirmed), and the upload button.
 */
export function SideBar4PersonalSpace({ folders, setFolders, selected, onSelect }: SideBarProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [input, setInput] = useState('');
  const [renaming, setRenaming] = useState(false);
  const [nameOpen, setNameOpen] = useState(false);
  const [menuAt, setMenuAt] = useState<{ left: number; top: number } | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  // One name confirmation at a time: a second Enter while the first is checked or sent is dropped.
  const naming = useSingleFlight();
  const addButton = useRef<HTMLButtonElement>(null);

  // The keyboard focus after the name popover: on the folder just named (a
  // further Enter there does nothing), back on the add-folder icon otherwise.
  // Restored to the icon at once, a bounced Enter would open the popover again.
  const focusFolder = (id: number): void => {
    requestAnimationFrame(() => document.querySelector<HTMLElement>(`[data-folder-id="${id}"]`)?.focus());
  };
  const closeName = (): void => {
    setNameOpen(false);
    addButton.current?.focus();
  };

  const failed = (what: string, err: unknown): void => {
    logError(SIDEBAR_SCOPE, what, err);
    const own = err instanceof SpaceRequestError ? err.serviceMessage : undefined;
    message.error(own ? t(own) : t('The operation failed. Please try again.'));
  };

  const openCreate = (): void => {
    setRenaming(false);
    setNameOpen(true);
  };

  const onContextMenu = (event: MouseEvent, folder: Folder): void => {
    event.preventDefault();
    onSelect(folder);
    setInput(folder.name);
    setMenuAt({ left: event.clientX, top: event.clientY });
  };

  const confirmName = async (): Promise<void> => {
    const problem = folderNameProblem(input, folders);
    if (problem) {
      alertText(t(problem));
      return;
    }
    setNameOpen(false);
    if (renaming && selected) {
      const { id } = selected;
      try {
        await personalSpace.renameFolder(id, input);
      } catch (err) {
        failed(`renaming folder ${id} failed`, err);
        return;
      }
      hostLog(SIDEBAR_SCOPE, `renamed folder ${id}`);
      setFolders((old) => renamed(old, id, input));
      onSelect({ id, name: input });
      setRenaming(false);
      setInput('');
      focusFolder(id);
      return;
    }
    let folder: Folder;
    try {
      folder = await personalSpace.createFolder(input);
    } catch (err) {
      failed('creating a folder failed', err);
      return;
    }
    hostLog(SIDEBAR_SCOPE, `created folder ${folder.id}`);
    setFolders((old) => [...old, folder]);
    onSelect(folder);
    setInput('');
    focusFolder(folder.id);
  };

  const startRename = (): void => {
    setMenuAt(null);
    setRenaming(true);
    setNameOpen(true);
  };

  const startDelete = (): void => {
    setMenuAt(null);
    setDeleteOpen(true);
  };

  const confirmDelete = async (): Promise<void> => {
    setDeleteOpen(false);
    if (!selected) return;
    const { id } = selected;
    try {
      await personalSpace.deleteFolder(id);
    } catch (err) {
      failed(`deleting folder ${id} failed`, err);
      return;
    }
    hostLog(SIDEBAR_SCOPE, `deleted folder ${id}`);
    setFolders((old) => old.filter((f) => f.id !== id));
    onSelect(null);
  };

  return (
    <Box
      component="nav"
      aria-label={t('文件夹')}
      sx={{
        width: SIDEBAR_WIDTH,
        flexShrink: 0,
        height: '100%',
        display: 'flex',
        flexDirection: 'column',
        bgcolor: '#FAFBFD',
        borderRight: '1px solid #EEEEEE',
      }}
    >
      <Box sx={{ height: 48, display: 'flex', alignItems: 'center', px: 1.5, flexShrink: 0 }}>
        <BrandLogo height={22} />
      </Box>
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, px: 1.5, height: 36, flexShrink: 0 }}>
        <FolderIcon sx={{ width: 18, height: 18, color: '#F5BA18' }} />
        <Typography sx={{ flex: 1, fontSize: 14, fontWeight: 'bold' }}>{t('文件夹')}</Typography>
        <Tooltip title={t('请输入新文件夹名称')}>
          <IconButton
            ref={addButton}
            size="small"
            aria-label={t('新建文件夹')}
            onClick={openCreate}
            data-testid="add-folder"
          >
            <CreateNewFolderIcon fontSize="small" />
          </IconButton>
        </Tooltip>
      </Box>
      <Box role="list" sx={{ flex: 1, minHeight: 0, overflowY: 'auto' }} data-testid="folder-list">
        {folders.map((folder) => (
          <ListItemButton
            key={folder.id}
            role="listitem"
            dense
            selected={selected?.id === folder.id}
            data-folder-id={folder.id}
            onClick={() => {
              if (selected?.id !== folder.id) onSelect(folder);
            }}
            onContextMenu={(e) => onContextMenu(e, folder)}
            sx={{ gap: 1, pl: 3 }}
          >
            <FolderIcon sx={{ width: 16, height: 16, color: 'text.secondary' }} />
            <FittedText text={folder.name} placement="right" testId="folder-name" sx={{ fontSize: 13, flex: 1 }} />
          </ListItemButton>
        ))}
      </Box>
      <Box sx={{ p: 1.5, flexShrink: 0 }}>
        <Button
          fullWidth
          variant="contained"
          onClick={() => void navigate(PAGE_PATHS.UploadImg, { replace: true })}
          data-testid="to-upload"
        >
          {t('上传')}
        </Button>
      </Box>

      <Popover
        open={nameOpen}
        onClose={closeName}
        disableRestoreFocus
        anchorReference="anchorPosition"
        anchorPosition={NAME_POPOVER_AT}
        transformOrigin={{ vertical: 'center', horizontal: 'center' }}
      >
        <Box
          component="form"
          data-testid="folder-name-form"
          onSubmit={(e) => {
            e.preventDefault();
            // The form fading out after a confirmation takes no further Enter.
            if (nameOpen) void naming.run(confirmName);
          }}
          sx={{ p: 2, width: 260, display: 'flex', flexDirection: 'column', gap: 1.5 }}
        >
          <Typography sx={{ fontSize: 14 }}>{t('请输入新文件夹名称')}</Typography>
          <TextField
            size="small"
            autoFocus
            value={input}
            placeholder={t('如：皮肤类细胞皮肤')}
            onChange={(e) => setInput(e.target.value)}
            slotProps={{ htmlInput: { 'data-testid': 'folder-name-input', style: { userSelect: 'text' } } }}
          />
          <Button type="submit" variant="contained" data-testid="folder-name-confirm">
            {t('确认')}
          </Button>
        </Box>
      </Popover>

      <Menu
        open={menuAt !== null}
        onClose={() => setMenuAt(null)}
        anchorReference="anchorPosition"
        anchorPosition={menuAt ?? undefined}
      >
        <MenuItem onClick={startRename} data-testid="folder-rename">
          {t('重命名')}
        </MenuItem>
        <MenuItem onClick={startDelete} data-testid="folder-delete">
          {t('删除')}
        </MenuItem>
      </Menu>

      <Dialog open={deleteOpen} onClose={() => setDeleteOpen(false)} data-testid="folder-delete-dialog">
        <DialogTitle>{t('确认删除该文件夹？')}</DialogTitle>
        <DialogContent>
          <Typography sx={{ fontSize: 14 }}>
            {t('删除该文件夹将同时删除该文件夹下的所有素材，是否确认删除？')}
          </Typography>
        </DialogContent>
        <DialogActions>
          <Button onClick={() => setDeleteOpen(false)}>{t('取消')}</Button>
          <Button variant="contained" onClick={() => void confirmDelete()} data-testid="folder-delete-confirm">
            {t('确认')}
          </Button>
        </DialogActions>
      </Dialog>
    </Box>
  );
}
