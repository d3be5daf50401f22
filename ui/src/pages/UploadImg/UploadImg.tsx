import { PagePlaceholder } from '../../components/PagePlaceholder';

export function UploadImg() {
  return <PagePlaceholder name="UploadImg" />;
}
