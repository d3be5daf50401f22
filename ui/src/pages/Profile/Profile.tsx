import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Profile() {
  return <PagePlaceholder name="Profile" />;
}
