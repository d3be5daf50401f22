import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Uploader() {
  useWindowLayout(routeOfPage('Uploader'));
  return <PagePlaceholder name="Uploader" />;
}
