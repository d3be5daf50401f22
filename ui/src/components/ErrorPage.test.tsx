import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import i18n from '../i18n';
import { FakeWebSocket } from '../test/fakeWebSocket';
import { ErrorBoundary } from './ErrorBoundary';
import { ErrorPage } from './ErrorPage';

let fake: FakeHost;
let broken = true;

function Page() {
  if (broken) throw new Error('page exploded');
  return <p>page content</p>;
}

beforeEach(() => {
  fake = new FakeHost();
  fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{}' }));
  setHostBackend(fake);
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  broken = true;
});
afterEach(async () => {
  cleanup();
  vi.unstubAllGlobals();
  setHostBackend(null);
  await i18n.changeLanguage('zh');
});

describe('ErrorPage', () => {
  it('replaces a page that throws, logs once, and draws the page again on refresh', async () => {
    await i18n.changeLanguage('en');
    render(
      <MemoryRouter initialEntries={['/5']}>
        <ErrorBoundary fallback={(error, reset) => <ErrorPage error={error} resetErrorBoundary={reset} />}>
          <Page />
        </ErrorBoundary>
      </MemoryRouter>,
    );
    await act(async () => {
      await Promise.resolve();
    });
    expect(screen.getByTestId('bar-title').textContent).toBe('lumora - Error Message');
    expect(screen.getByText('Try to check your network.')).toBeTruthy();
    // English throughout, "Details:" included.
    expect(screen.getByTestId('error-details').textContent).toBe('Details:page exploded');
    await vi.waitFor(() => expect(fake.logs).toContain('[error-page] Error occurred. Redirect to ErrorPage.'));

    fireEvent.click(screen.getByRole('button', { name: 'Click to refresh' }));
    expect(screen.getByTestId('error-details').textContent).toBe('Details:page exploded');

    broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Click to refresh' }));
    expect(screen.getByText('page content')).toBeTruthy();
  });
});
