import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function About() {
  useWindowLayout(routeOfPage('About'));
  return <PagePlaceholder name="About" />;
}
