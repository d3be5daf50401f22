import Avatar from '@mui/material/Avatar';
import ButtonBase from '@mui/material/ButtonBase';
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { profileNotice } from './notices';
import { uploadAvatar } from './profileService';
import { bytesToBase64, logError } from '../../host';
import { failureText } from '../../services';
import type { ProfileProps } from '../../stores';

const SCOPE = 'avatar';

/** Larger files are ignored without a word. */
export const AVATAR_LIMIT_BYTES = 5 * 1024 * 1024;

/** The text after the name's last full stop; empty when it has none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1);
}

/** Whether the browser can decode the file as a picture. */
async function decodes(file: File): Promise<boolean> {
  try {
    const bitmap = await createImageBitmap(file);
    bitmap.close();
    return true;
  } catch {
    return false;
  }
}

export interface AvatarButtonProps {
  profile: ProfileProps;
  token: string;
  refreshProfile: () => void;
}

/**
 * The user's avatar; a click chooses a PNG or JPEG picture to upload. The
 * chosen picture shows at once, while the upload runs, until the profile
 * brings another avatar.
 */
export function AvatarButton({ profile, token, refreshProfile }: AvatarButtonProps) {
  const { t } = useTranslation();
  const input = useRef<HTMLInputElement>(null);
  const [preview, setPreview] = useState<string | null>(null);
  const remote = profile.headimg_key ? (profile.headimgurl ?? '') : '';

  // A new avatar from the service replaces the local picture.
  useEffect(() => setPreview(null), [remote]);
  useEffect(() => {
    if (!preview) return;
    return () => URL.revokeObjectURL(preview);
  }, [preview]);

  const upload = async (file: File): Promise<void> => {
    if (file.size > AVATAR_LIMIT_BYTES) return;
    if (!(await decodes(file))) {
      profileNotice.error(`${t('File')} ${file.name} ${t('was rejected.')}`);
      return;
    }
    const shown = URL.createObjectURL(file);
    setPreview(shown);
    const sending = file
      .arrayBuffer()
      .then((bytes) => uploadAvatar(token, bytesToBase64(new Uint8Array(bytes)), extensionOf(file.name)));
    // The profile is asked for at once; the new avatar arrives with a later fetch.
    refreshProfile();
    try {
      const status = await sending;
      if (status >= 200 && status < 300) return profileNotice.success(t('Uploading.. Please check later.'));
      setPreview((current) => (current === shown ? null : current));
      profileNotice.error(t('Network error occurred. Please try again.'));
      logError(SCOPE, 'the avatar upload was refused', new Error(`status ${status}`));
    } catch (err) {
      setPreview((current) => (current === shown ? null : current));
      logError(SCOPE, 'the avatar upload failed', err);
      profileNotice.error(failureText(err));
    }
  };

  const onChange = (event: ChangeEvent<HTMLInputElement>): void => {
    const files = Array.from(event.target.files ?? []);
    event.target.value = '';
    for (const file of files) void upload(file);
  };

  const src = preview ?? (remote || undefined);
  return (
    <>
      <ButtonBase
        id="profile-avatar"
        aria-label={t('Change avatar')}
        onClick={() => input.current?.click()}
        sx={{ borderRadius: 2 }}
      >
        <Avatar
          variant="rounded"
          src={src}
          data-source={preview ? 'local' : src ? 'service' : 'none'}
          sx={{ width: '3rem', height: '3rem', fontSize: 9.5, fontWeight: 700, letterSpacing: 0, bgcolor: '#0052D9' }}
        >
          LUMORA
        </Avatar>
      </ButtonBase>
      <input
        ref={input}
        id="profile-avatar-file"
        type="file"
        accept="image/png,image/jpeg"
        hidden
        onChange={onChange}
      />
    </>
  );
}
