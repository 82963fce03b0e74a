// Where a dropped card lands in manual order. Positions order the cards of
// one status (larger is lower in the column). The new position sits between
// the neighbours; when no integer is free between them (equal or adjacent
// positions), the card goes right after the one above and the cards below
// that now collide are pushed down one by one, so the order the user made is
// the order stored.

const STEP = 1000;

function finite(value) {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

// previous: the position of the card above (null when none or unknown);
// following: the cards below, top first, as {id, position}.
// Returns {position: number | null, shifts: [{id, position}]}.
export function placeDrop({ previous = null, following = [] } = {}) {
  const prev = finite(previous);
  const next = finite(following[0]?.position);
  if (prev !== null && next !== null) {
    if (next - prev >= 2) return { position: Math.floor((prev + next) / 2), shifts: [] };
    if (prev > next) {
      // The column is not in position order here (the service orders pinned
      // cards its own way): the plain midpoint is all that can be said.
      const mid = Math.floor((prev + next) / 2);
      return { position: mid === prev || mid === next ? prev + 1 : mid, shifts: [] };
    }
    const position = prev + 1;
    const shifts = [];
    let last = position;
    for (const card of following) {
      const p = finite(card?.position);
      if (p === null || p > last) break;
      last += 1;
      shifts.push({ id: card.id, position: last });
    }
    return { position, shifts };
  }
  if (prev !== null) return { position: prev + STEP, shifts: [] };
  if (next !== null) return { position: next - STEP, shifts: [] };
  return { position: null, shifts: [] };
}

// What a drop asks of the service, or null when it asks nothing.
//   moved: the card changed columns; reordered: a position is to be stored
//   (manual sort only). Without either the board is only reloaded.
export function planDrop({ fromStatus, toStatus, oldIndex, newIndex, sort, previous, following }) {
  if (fromStatus === toStatus && oldIndex === newIndex) return null;
  const { position, shifts } = placeDrop({ previous, following });
  const moved = toStatus !== fromStatus;
  const reordered = position !== null && sort === 'manual';
  if (!moved && position === null) return null;
  return { moved, reordered, position, shifts: reordered ? shifts : [] };
}
