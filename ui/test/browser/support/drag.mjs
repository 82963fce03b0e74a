// A mouse drag as a hand makes it, for lists sorted by SortableJS.
//
// SortableJS ignores the pointer over a row that is still sliding into
// place, so on a loaded machine a sweep can end before the last swap and
// the drop lands one row short. With `landed` given, the button stays down
// at the end point and the pointer nudges there until `landed()` says the
// list shows the drop (or about a second has gone), then lets go.
export async function mouseDrag(page, from, to, { steps = 12, pause = 16, landed = null } = {}) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= steps; i++) {
    await page.mouse.move(from.x + (to.x - from.x) * (i / steps), from.y + (to.y - from.y) * (i / steps), { steps: 2 });
    if (pause) await page.waitForTimeout(pause);
  }
  for (let tries = 0; landed && tries < 40 && !(await landed()); tries++) {
    await page.waitForTimeout(25);
    await page.mouse.move(to.x, to.y - (tries % 2), { steps: 1 });
  }
  await page.mouse.up();
}
