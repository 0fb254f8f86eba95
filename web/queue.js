// queue.js: the files given at once, played one after the other as trsplay
// plays its command line: a refused file is marked and passed over in
// whichever direction the listener is going.

export class Queue {
  constructor() {
    this.entries = [];   // { file, name, refused: reason or null, title }
    this.current = -1;
  }

  static of(files) {
    const q = new Queue();
    q.entries = [...files].map((file) => ({ file, name: file.name, refused: null, title: '' }));
    return q;
  }

  get length() { return this.entries.length; }
  get entry() { return this.entries[this.current] ?? null; }

  // Indexes to try from `from` on in direction dir (+1 or -1), skipping refused files.
  *candidates(from, dir) {
    for (let i = from; i >= 0 && i < this.entries.length; i += dir)
      if (!this.entries[i].refused) yield i;
  }

  // The list on the page: one item a file, the playing one marked, a refused one with its reason.
  render(list, onpick) {
    list.textContent = '';
    this.entries.forEach((e, i) => {
      const li = document.createElement('li');
      li.className = i === this.current ? 'current' : e.refused ? 'refused' : '';
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = e.title ? `${e.title} (${e.name})` : e.name;
      b.disabled = !!e.refused;
      b.addEventListener('click', () => onpick(i));
      li.appendChild(b);
      if (e.refused) {
        const why = document.createElement('span');
        why.className = 'why';
        why.textContent = e.refused;
        li.appendChild(why);
      }
      list.appendChild(li);
    });
  }
}
