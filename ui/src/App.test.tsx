import { cleanup, render, screen } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AppRoutes } from './App';
import { FakeHost, setHostBackend } from './host';
import { ROUTES } from './routes';

let fake: FakeHost;

beforeEach(() => {
  fake = new FakeHost();
  setHostBackend(fake);
});
afterEach(() => {
  cleanup();
  setHostBackend(null);
});

function renderAt(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoutes />
    </MemoryRouter>,
  );
}

describe('routes', () => {
  it('shows the account page on "/4" and sizes and centres the window for it', async () => {
    renderAt('/4');
    expect(screen.getByRole('heading', { name: 'Account' })).toBeTruthy();
    await vi.waitFor(() => expect(fake.window.centered).toBe(1));
    expect(fake.window).toMatchObject({ width: 365.63, height: 485.63, alwaysOnTop: false });
    // Sizing comes before centring, or the window would be centred at its old size.
    const order = fake.calls.map((c) => c.name).filter((n) => n.startsWith('window.'));
    expect(order).toEqual(['window.setSize', 'window.center']);
  });

  it.each([
    ['/6', 'PersonalSpace', { width: 861, height: 465, centered: 0, alwaysOnTop: false }],
    ['/7', 'UploadImg', { width: 720, height: 480, centered: 0, alwaysOnTop: true }],
    ['/about', 'About', { width: 565, height: 302, centered: 1, alwaysOnTop: false }],
  ])('"%s" shows %s with its window layout', async (path, page, layout) => {
    renderAt(path);
    expect(screen.getByRole('heading', { name: page })).toBeTruthy();
    await vi.waitFor(() => expect(fake.window.width).toBe(layout.width));
    await vi.waitFor(() => expect(fake.window).toMatchObject(layout));
  });

  it.each(['/', '/unknown', '/ABOUT', '/4/extra', '/40'])('renders nothing for "%s"', async (path) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { container } = renderAt(path);
    expect(container.innerHTML).toBe('');
    await Promise.resolve();
    expect(fake.calls).toEqual([]);
    warn.mockRestore();
  });

  it('has one distinct path and page per entry', () => {
    expect(new Set(ROUTES.map((r) => r.path)).size).toBe(ROUTES.length);
    expect(new Set(ROUTES.map((r) => r.page)).size).toBe(ROUTES.length);
  });
});
