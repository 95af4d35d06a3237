// The best games in the page: the ten best kept in the browser's storage as record files
// of the same bytes as the window's best/ (so each proves with zader-sim --verify), the
// "Best games" list from the button beside the canvas or F2 (while no control of the
// game is F2): replay, download, delete, submit to the Hall of fame (hall.js, fetched
// then) with its progress; a record file dropped onto the page replays.
// A replay reloads the page with the record asked for, and its label (the file's name or
// the rank, the score, the length) shows while it plays. A dropped file that is empty,
// too big, not text or refused by the game's reader says why on the page, and the game
// plays on. The game (programs/zader_web.cpp) calls keep, replayAsked, replayTaken,
// droppedText and refused through page_glue.js.
'use strict';

(function() {
  var kStore = 'zader-best';     // localStorage: the kept games, best first
  var kAsked = 'zader-replay';   // sessionStorage: the replay asked for after the reload
  var kAskedText = 'zader-replay-text';  // and its record, as it is (no JSON escapes)
  // The largest record the page takes: the browser keeps it for the reload in its session
  // storage, which holds about five million characters. A three-hour session is 1.5 MB.
  var kMaxRecordBytes = 4 * 1024 * 1024;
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

  // The session's journal lets go of its room in the storage for the kept games.
  function store(list) {
    var page = window.Module && Module.zaderPage;
    var text = JSON.stringify(list);
    try {
      if (!page || !page.put(kStore, text)) {
        window.localStorage.setItem(kStore, text);
      }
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

  // A game that has just ended, with its record up to its end (or what reads it: null
  // when the session's journal lost a piece).
  function keep(text, game) {
    var list = load();
    if (list.length >= kKept && !(game.score > list[kKept - 1].score)) {
      return !unavailable;
    }
    game.text = typeof text === 'function' ? text() : text;
    if (game.text === null) {
      return false;
    }
    game.file = fileName(game);
    list = list.filter(function(g) { return g.file !== game.file; });
    list.push(game);
    list.sort(better);
    var kept = store(list.slice(0, kKept));
    render();
    return kept;
  }

  // Says `what` on the page for a few seconds (page.js), and in the list.
  function say(what) {
    notice = what;
    if (window.ZaderNotice) {
      window.ZaderNotice(what);
    }
    if (!panel.hidden) {
      render();
    }
  }

  // Replays `text` after a reload, showing its game `game` (0: the whole session), with
  // `label` saying what plays and `score` the shown game's.
  function replay(text, game, label, score) {
    try {
      window.sessionStorage.setItem(kAskedText, text);
      window.sessionStorage.setItem(kAsked, JSON.stringify({game: game, label: label,
                                                            score: score}));
    } catch (e) {
      try {
        window.sessionStorage.removeItem(kAskedText);
      } catch (ignored) {
        // nothing was stored
      }
      say('The record cannot be replayed: the browser\'s storage is full or switched off.');
      return;
    }
    window.location.reload();
  }

  // The note of game `number` in a record: {score, frames}, or null.
  function gameNote(text, number) {
    var m = new RegExp('^# game ' + number + ' score (\\d{7}) level \\d+ end \\d+ frames (\\d+)',
                       'm').exec(text);
    return m ? {score: m[1], frames: Number(m[2])} : null;
  }

  // A dropped record: its last game is shown, what comes before it at full speed.
  function lastGame(text) {
    var games = text.match(/^# game \d+ /gm);
    return games ? games.length : 0;
  }

  function bytes(count) {
    return count.toLocaleString('en-US') + ' bytes';
  }

  // A file dropped onto the page: what is wrong with it, or null when it may be a record.
  function dropFault(file, contents) {
    if (file.size === 0) {
      return file.name + ' is empty.';
    }
    if (file.size > kMaxRecordBytes) {
      return file.name + ' is ' + bytes(file.size) + ': a record may be at most ' +
             bytes(kMaxRecordBytes) + '.';
    }
    var text = null;
    try {
      text = new TextDecoder('utf-8', {fatal: true}).decode(contents);
    } catch (e) {
      text = null;
    }
    if (text === null || text.indexOf('\0') >= 0) {
      return file.name + ' is not a text file, so not a record.';
    }
    return null;
  }

  var dropped = null;  // the dropped record's text, while the game's reader checks it
  function drop(file) {
    file.arrayBuffer().then(function(contents) {
      var fault = dropFault(file, contents);
      if (fault) {
        say('The file was not replayed: ' + fault);
        return;
      }
      var text = new TextDecoder('utf-8').decode(contents);
      // The game's reader first, where the game runs: a refusal leaves it playing.
      if (window.Module && Module.calledRun && Module._zader_page_check_record) {
        dropped = text;
        var fine = Module._zader_page_check_record(lengthOf(text));
        dropped = null;
        if (!fine) {
          return;
        }
      }
      var game = lastGame(text);
      var note = gameNote(text, game);
      var label = file.name + (game > 0 ? ', game ' + game : '') +
                  (note ? ': ' + note.score + ', ' + length(note.frames) : '');
      replay(text, game, label, note ? note.score : null);
    }, function() {
      say('The file was not replayed: ' + file.name + ' could not be read.');
    });
  }

  // Bytes of `text` in UTF-8.
  function lengthOf(text) {
    return new TextEncoder().encode(text).length;
  }

  var askedOnce;  // read once, as the page loads: a reload after it plays the game again
  function replayAsked() {
    if (askedOnce !== undefined) {
      return askedOnce;
    }
    askedOnce = null;
    var asked = null;
    var text = null;
    try {
      asked = JSON.parse(window.sessionStorage.getItem(kAsked) || 'null');
      text = window.sessionStorage.getItem(kAskedText);
      window.sessionStorage.removeItem(kAsked);
      window.sessionStorage.removeItem(kAskedText);
    } catch (e) {
      asked = null;
    }
    if (asked && typeof text === 'string') {
      askedOnce = {text: text, game: (asked.game | 0) > 0 ? asked.game | 0 : 0,
                   label: typeof asked.label === 'string' ? asked.label : 'a record',
                   score: /^\d{7}$/.test(asked.score) ? asked.score : null};
    }
    return askedOnce;
  }

  // The program has its copy of the record: the page lets its own go.
  function replayTaken() {
    if (askedOnce) {
      askedOnce.text = null;
    }
  }

  function refused(reason) {
    say('The record was refused: ' + reason);
  }

  function download(game) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([game.text], {type: 'text/plain'}));
    link.download = game.file;
    document.body.appendChild(link);
    link.click();
    link.remove();
  }

  // The Hall of fame (hall.js), fetched the first time it is asked for. Games waiting in
  // its outbox fetch it as the page loads, so that they are sent once it is online.
  function hall(then) {
    if (window.ZaderHall) {
      return then(ZaderHall);
    }
    var script = document.createElement('script');
    script.src = 'hall.js';
    script.onload = function() { then(ZaderHall); };
    document.head.appendChild(script);
  }

  function openHall() {
    hall(function(h) {
      open(false);
      h.open(true);
    });
  }

  // A stored item read as JSON, else `none`.
  function stored(name, none) {
    try {
      return JSON.parse(window.localStorage.getItem(name)) || none;
    } catch (e) {
      return none;
    }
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
    var heading = document.createElement('div');
    heading.className = 'heading';
    var title = document.createElement('h2');
    title.textContent = 'Best games';
    heading.appendChild(title);
    action(heading, 'Hall of fame', openHall);
    var close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.textContent = '\u2715';
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', function(e) {
      e.currentTarget.blur();
      open(false);
    });
    heading.appendChild(close);
    panel.appendChild(heading);
    if (notice) {
      var p = document.createElement('p');
      p.className = 'notice';
      p.textContent = notice;
      panel.appendChild(p);
    }
    var page = window.Module && Module.zaderPage;
    var held = page && page.journal && !page.journal.stored;
    if (unavailable || held) {
      var u = document.createElement('p');
      u.className = 'unavailable';
      u.textContent = unavailable ?
          'Games cannot be kept: the browser\'s storage is full or switched off.' :
          'The browser\'s storage is full: this session is recorded in memory.';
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
    head.lastChild.className = 'actions';
    var progress = stored('zader-board-sent', {});
    list.forEach(function(game, i) {
      var row = table.insertRow();
      cell(row, String(i + 1));
      cell(row, game.score);
      cell(row, String(game.level));
      cell(row, length(game.frames));
      cell(row, game.at.replace('T', ' ').replace('Z', ' UTC'));
      cell(row, progress[game.file] || '').className = 'sent';
      var td = cell(row, '');
      td.className = 'actions';
      action(td, 'Replay', function() {
        replay(game.text, game.game, 'rank ' + (i + 1) + ': ' + game.score + ', ' +
               length(game.frames), game.score);
      });
      action(td, 'Download', function() { download(game); });
      action(td, 'Delete', function() {
        store(load().filter(function(g) { return g.file !== game.file; }));
        render();
      });
      action(td, 'Submit', function() {
        hall(function(h) { h.submit(game); });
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
  var hallToggle = document.createElement('button');
  hallToggle.id = 'hall-button';
  hallToggle.type = 'button';
  hallToggle.textContent = 'Hall of fame';
  hallToggle.title = 'Games proved by replay on the board';
  hallToggle.addEventListener('click', function(e) {
    e.currentTarget.blur();
    openHall();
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
    drop(file);
  });

  document.addEventListener('DOMContentLoaded', function() {
    document.getElementById('stage').appendChild(toggle);
    document.getElementById('stage').appendChild(hallToggle);
    document.body.appendChild(panel);  // over the touch buttons, as the Hall of fame is
    if (stored('zader-board-outbox', []).length) {
      hall(function() {});
    }
  });

  window.ZaderBest = {keep: keep, replayAsked: replayAsked, replayTaken: replayTaken,
                      droppedText: function() { return dropped; }, refused: refused,
                      open: open, toggle: function() { open(panel.hidden); },
                      // What plays: {label, score}, or null when no replay was asked for.
                      playing: function() {
                        var asked = replayAsked();
                        return asked ? {label: asked.label, score: asked.score} : null;
                      },
                      list: load, replay: replay,
                      refresh: function() {
                        if (!panel.hidden) {
                          render();
                        }
                      }};
})();
