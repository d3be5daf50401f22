import SvgIcon from '@mui/material/SvgIcon';

export const WECHAT_GREEN = '#00B578';

/** Two speech bubbles: the WeChat sign-in mark. */
export function WechatMark({ size }: { size: number }) {
  return (
    <SvgIcon viewBox="0 0 24 24" sx={{ color: WECHAT_GREEN, fontSize: size }}>
      <path d="M9 3C4.6 3 1 6 1 9.7c0 2.1 1.2 4 3 5.2L3.3 17.5l2.9-1.5c.9.3 1.8.4 2.8.4h.4A5.9 5.9 0 0 1 9.2 15c0-3.5 3.4-6.3 7.6-6.3h.5C16.6 5.4 13.2 3 9 3Zm-3 3.6a1 1 0 1 1 0 2 1 1 0 0 1 0-2Zm6 0a1 1 0 1 1 0 2 1 1 0 0 1 0-2Z" />
      <path d="M16.8 10c-3.5 0-6.3 2.3-6.3 5.1s2.8 5.1 6.3 5.1c.7 0 1.4-.1 2-.3l2.4 1.2-.6-2.1c1.5-1 2.4-2.4 2.4-3.9 0-2.8-2.8-5.1-6.2-5.1Zm-2.2 2.8a.9.9 0 1 1 0 1.8.9.9 0 0 1 0-1.8Zm4.4 0a.9.9 0 1 1 0 1.8.9.9 0 0 1 0-1.8Z" />
    </SvgIcon>
  );
}
