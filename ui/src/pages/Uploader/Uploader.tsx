import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Uploader() {
  return <PagePlaceholder name="Uploader" />;
}
