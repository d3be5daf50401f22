import { PagePlaceholder } from '../../components/PagePlaceholder';

export function PersonalSpace() {
  return <PagePlaceholder name="PersonalSpace" ownBar />;
}
