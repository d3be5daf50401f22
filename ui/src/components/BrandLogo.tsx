import { PRIMARY_MAIN } from '../utils/constants';

/** The product logo, drawn inline so it needs no image file. */
export function BrandLogo({ height }: { height: number | string }) {
  return (
    <svg
      role="img"
      aria-label="lumora"
      viewBox="0 0 136 32"
      height={height}
      style={{ display: 'block', pointerEvents: 'none' }}
    >
      <circle cx="16" cy="16" r="12" fill={PRIMARY_MAIN} />
      <circle cx="16" cy="16" r="5" fill="#fff" />
      <text x="34" y="23" fontSize="20" fontWeight="bold" fill={PRIMARY_MAIN} fontFamily="sans-serif">
        LUMORA
      </text>
    </svg>
  );
}
