import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function UploadImg() {
  useWindowLayout(routeOfPage('UploadImg'));
  return <PagePlaceholder name="UploadImg" />;
}
