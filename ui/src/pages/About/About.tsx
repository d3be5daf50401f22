import { PagePlaceholder } from '../../components/PagePlaceholder';

export function About() {
  return <PagePlaceholder name="About" />;
}
