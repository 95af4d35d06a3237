// The best games in the page: the ten best kept in the browser's storage as record files
// of the same bytes as the window's best/ (so each proves with zader-sim --verify), the
// "Best games" list from the button beside the canvas or F2 (while no control of the
// game is F2): replay, download, delete; a record file dropped onto the page replays.
// A replay reloads the page with the record asked for; a record the game refuses shows
// the reason and the game plays on. The game (programs/zader_web.cpp) calls keep,
// replayAsked and refused through page_glue.js.
'use strict';

(function() {
  var kStore = 'zader-best';     // localStorage: the kept games, best first
  var kAsked = 'zader-replay';   // sessionStorage: the record to replay after the reload
  var kKept = 10;
  var kF2 = 60;                  // its scan code, for the controls' check
  var unavailable = false;       // the storage refused: games cannot be kept
  var notice = '';               // a refused record's reason, shown in the list

  function load() {
    try {
      var list = JSON.parse(window.localStorage.getItem(kStore) || '[]');
      return Array.isArray(list) ? list.filter(function(g) {
        return g && typeof g.text === 'string' && /^\d{7}$/.test(g.score);
      }) : [];
    } catch (e) {
      unavailable = true;
      return [];
    }
  }

  function store(list) {
    try {
      window.localStorage.setItem(kStore, JSON.stringify(list));
      unavailable = false;
      return true;
    } catch (e) {
      unavailable = true;
      return false;
    }
  }

  function better(a, b) {
    if (a.score !== b.score) {
      return a.score > b.score ? -1 : 1;
    }
    return a.at < b.at ? -1 : a.at > b.at ? 1 : 0;
  }

  // The name the window gives the same game in best/: 20261224-180000-game3.rec.
  function fileName(game) {
    var digits = game.at.replace(/[^0-9T]/g, '').replace('T', '-');
    return digits + '-game' + game.game + '.rec';
  }

  function length(frames) {
    var seconds = Math.floor(frames / (1193182 / 15360));
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  }

  // A game that has just ended, with its record up to its end.
  function keep(text, game) {
    var list = load();
    if (list.length >= kKept && !(game.score > list[kKept - 1].score)) {
      return !unavailable;
    }
    game.text = text;
    game.file = fileName(game);
    list = list.filter(function(g) { return g.file !== game.file; });
    list.push(game);
    list.sort(better);
    var kept = store(list.slice(0, kKept));
    render();
    return kept;
  }

  function replay(text, game) {
    try {
      window.sessionStorage.setItem(kAsked, JSON.stringify({text: text, game: game}));
    } catch (e) {
      notice = 'The record cannot be replayed: the browser\'s storage is full or switched off.';
      render();
      return;
    }
    window.location.reload();
  }

  // A dropped record: its last game is shown, what comes before it at full speed.
  function lastGame(text) {
    var games = text.match(/^# game \d+ /gm);
    return games ? games.length : 0;
  }

  var askedOnce;  // read once, as the page loads: a reload after it plays the game again
  function replayAsked() {
    if (askedOnce !== undefined) {
      return askedOnce;
    }
    askedOnce = null;
    var asked = null;
    try {
      asked = JSON.parse(window.sessionStorage.getItem(kAsked) || 'null');
      window.sessionStorage.removeItem(kAsked);
    } catch (e) {
      asked = null;
    }
    if (asked && typeof asked.text === 'string') {
      askedOnce = {text: asked.text, game: (asked.game | 0) > 0 ? asked.game | 0 : 0};
    }
    return askedOnce;
  }

  function refused(reason) {
    notice = 'The record was refused: ' + reason;
    open(true);
  }

  function download(game) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([game.text], {type: 'text/plain'}));
    link.download = game.file;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  // ---------------------------------------------------------------- the list
  var panel = document.createElement('div');
  panel.id = 'best';
  panel.hidden = true;
  var toggle = document.createElement('button');
  toggle.id = 'best-button';
  toggle.type = 'button';
  toggle.textContent = 'Best games';
  toggle.title = 'The ten best games kept in this browser (F2)';

  function cell(row, text) {
    var td = document.createElement('td');
    td.textContent = text;
    row.appendChild(td);
    return td;
  }

  function action(td, label, act) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', function(e) {
      e.currentTarget.blur();
      act();
    });
    td.appendChild(b);
  }

  // Whether the storage takes an item at all (switched off, or full to the brim).
  function probe() {
    try {
      window.localStorage.setItem(kStore + '-probe', '1');
      window.localStorage.removeItem(kStore + '-probe');
    } catch (e) {
      unavailable = true;
    }
  }

  function render() {
    probe();
    var list = load();
    panel.textContent = '';
    var title = document.createElement('h2');
    title.textContent = 'Best games';
    panel.appendChild(title);
    if (notice) {
      var p = document.createElement('p');
      p.className = 'notice';
      p.textContent = notice;
      panel.appendChild(p);
    }
    if (unavailable) {
      var u = document.createElement('p');
      u.className = 'unavailable';
      u.textContent = 'Games cannot be kept: the browser\'s storage is full or switched off.';
      panel.appendChild(u);
    }
    if (list.length === 0) {
      var none = document.createElement('p');
      none.textContent = 'No game kept yet. Drop a record file here to replay it.';
      panel.appendChild(none);
      return;
    }
    var table = document.createElement('table');
    var head = table.insertRow();
    ['rank', 'score', 'level', 'length', 'date', ''].forEach(function(h) { cell(head, h); });
    list.forEach(function(game, i) {
      var row = table.insertRow();
      cell(row, String(i + 1));
      cell(row, game.score);
      cell(row, String(game.level));
      cell(row, length(game.frames));
      cell(row, game.at.replace('T', ' ').replace('Z', ' UTC'));
      var td = cell(row, '');
      action(td, 'Replay', function() { replay(game.text, game.game); });
      action(td, 'Download', function() { download(game); });
      action(td, 'Delete', function() {
        store(load().filter(function(g) { return g.file !== game.file; }));
        render();
      });
    });
    panel.appendChild(table);
  }

  function open(show) {
    panel.hidden = !show;
    if (show) {
      render();
    }
  }

  // F2 is the page's while no control of the game is F2 (the controls are zaderdata's
  // first seven lines, as the browser stores them).
  function controlsUseF2() {
    var stored = null;
    try {
      var page = window.Module && Module.zaderPage;
      stored = page ? window.localStorage.getItem(page.storageKey('zaderdata')) : null;
    } catch (e) {
      stored = null;
    }
    var lines = (stored || '').split(/\r?\n/).slice(0, 7);
    return lines.some(function(line) { return parseInt(line, 10) === kF2; });
  }

  document.addEventListener('keydown', function(e) {
    if (e.code === 'F2' && !e.repeat && !controlsUseF2()) {
      open(panel.hidden);
    }
  });
  toggle.addEventListener('click', function(e) {
    e.currentTarget.blur();  // keys go to the game, not to the button
    open(panel.hidden);
  });

  // A record file dropped anywhere on the page.
  document.addEventListener('dragover', function(e) {
    e.preventDefault();
  });
  document.addEventListener('drop', function(e) {
    e.preventDefault();
    var file = e.dataTransfer && e.dataTransfer.files[0];
    if (!file) {
      return;
    }
    file.text().then(function(text) {
      replay(text, lastGame(text));
    });
  });

  document.addEventListener('DOMContentLoaded', function() {
    var stage = document.getElementById('stage');
    stage.appendChild(toggle);
    stage.appendChild(panel);
  });

  window.ZaderBest = {keep: keep, replayAsked: replayAsked, refused: refused, open: open,
                      toggle: function() { open(panel.hidden); },
                      list: load};
})();
