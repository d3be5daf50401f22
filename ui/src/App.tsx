import { Route, Routes } from 'react-router';
import { PAGES } from './pages';
import { ROUTES } from './routes';

/**
 * The pages of a window, chosen by the address path. Paths match exactly and
 * case-sensitively; "/" and unknown paths render nothing.
 */
export function AppRoutes() {
  return (
    <Routes>
      {ROUTES.map(({ path, page }) => {
        const Page = PAGES[page];
        return <Route key={path} path={path} caseSensitive element={<Page />} />;
      })}
    </Routes>
  );
}

export default function App() {
  return <AppRoutes />;
}
