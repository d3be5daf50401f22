import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Feedback() {
  return <PagePlaceholder name="Feedback" />;
}
