/** The empty-state picture of the material pages: an open, empty box. */
export function EmptyIllustration({ width = 160 }: { width?: number }) {
  return (
    <svg viewBox="0 0 160 110" width={width} aria-hidden="true" style={{ display: 'inline-block' }}>
      <ellipse cx="80" cy="98" rx="62" ry="8" fill="#EEF2F8" />
      <path d="M30 48 L80 30 L130 48 L130 88 L80 104 L30 88 Z" fill="#DEEBFC" />
      <path d="M30 48 L80 64 L130 48" fill="none" stroke="#B8CCEE" strokeWidth="2" />
      <path d="M80 64 L80 104" stroke="#B8CCEE" strokeWidth="2" />
      <path d="M30 48 L14 62 L64 80 L80 64 Z" fill="#EAF2FF" stroke="#B8CCEE" strokeWidth="2" />
      <path d="M130 48 L146 62 L96 80 L80 64 Z" fill="#EAF2FF" stroke="#B8CCEE" strokeWidth="2" />
    </svg>
  );
}
