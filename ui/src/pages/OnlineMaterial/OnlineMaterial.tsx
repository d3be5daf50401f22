import { PagePlaceholder } from '../../components/PagePlaceholder';

export function OnlineMaterial() {
  return <PagePlaceholder name="OnlineMaterial" ownBar />;
}
