// The Hall of fame in the page, fetched the first time the player asks for it (best.js):
// the client of one board and its panel. The client makes its key once for that board
// and keeps it in storage by the board's address, asks the name once, keeps submissions
// in an outbox while offline and sends them when online, and follows each to its proof
// and rank. The panel lists today, this month or all time for a rule set, 50 at a time,
// the player's own marked; a tap on an entry replays it. A name is only ever text.
// It runs in the page and, the client alone, under node for its test.
//
// Sections: the board | the client | the panel
(function(root) {
  'use strict';

  // ---------------------------------------------------------------- the board
  var kBuiltBoard = '@ZADER_PAGE_BOARD@';  // the build's -DZADER_PAGE_BOARD=URL, or empty
  var kKeyPrefix = 'zader-board-key:';     // + the board's address: no board sees another's key
  var kNameStore = 'zader-board-name';
  var kOutbox = 'zader-board-outbox';      // records waiting to be sent, oldest first
  var kSent = 'zader-board-sent';          // kept game's file -> its submission's progress
  var kPolls = 600;                        // a submission's status asked at most this often
  var kPollMs = 500;
  var kRetryMs = 2000;                     // an unsent outbox tried again after this, doubling
  var kMaxRetryMs = 64000;
  var kPage = 50;                          // entries a listing shows at once
  var kNoStorage = 'the browser\'s storage is full or switched off';

  // The board's address: ?board=URL, else the one given at build time, else the page's own.
  function boardAddress(location, built) {
    var asked = new URLSearchParams(location.search).get('board');
    var given = built && built.charAt(0) !== '@' ? built : '';
    return (asked || given || location.origin).replace(/\/+$/, '');
  }

  // ---------------------------------------------------------------- the client
  function Client(options) {
    this.board = options.board;
    this.storage = options.storage;
    this.fetch = options.fetch;
    this.random = options.random;  // fills a Uint8Array with random bytes
    this.online = options.online;  // () => whether the browser is online
    this.wait = options.wait || function(ms) {
      return new Promise(function(done) { setTimeout(done, ms); });
    };
    this.sending = null;           // the outbox's sending under way, so that none runs twice
    this.retryMs = kRetryMs;
    this.retrying = false;
  }

  // The storage's item, or null where the browser refuses to read it.
  Client.prototype.read = function(name) {
    try { return this.storage.getItem(name); } catch (e) { return null; }
  };

  // Whether the storage took the item (it may be full or switched off).
  Client.prototype.put = function(name, value) {
    try {
      this.storage.setItem(name, value);
      return true;
    } catch (e) {
      return false;
    }
  };

  Client.prototype.key = function() {
    var name = kKeyPrefix + this.board;
    var key = this.read(name);
    if (!key || !/^[0-9a-f]{32}$/.test(key)) {
      if (!this.madeKey) {
        var bytes = new Uint8Array(16);
        this.random(bytes);
        this.madeKey = Array.prototype.map.call(bytes, function(b) {
          return (b < 16 ? '0' : '') + b.toString(16);
        }).join('');
      }
      key = this.madeKey;  // the page's own while the storage refuses to keep it
      this.put(name, key);
    }
    return key;
  };

  // The key copied from another device, so that its entries stay the player's.
  Client.prototype.useKey = function(key) {
    key = key.trim();
    if (!/^[0-9a-fA-F]{32}$/.test(key)) {
      throw new Error('a key is 32 hex digits');
    }
    if (!this.put(kKeyPrefix + this.board, key.toLowerCase())) {
      throw new Error(kNoStorage);
    }
    this.madeKey = key.toLowerCase();
  };

  Client.prototype.name = function() { return this.read(kNameStore) || ''; };
  Client.prototype.setName = function(name) { this.put(kNameStore, name); };

  Client.prototype.request = function(path, init) {
    init = init || {};
    init.headers = Object.assign({Authorization: 'Bearer ' + this.key()}, init.headers || {});
    return this.fetch(this.board + path, init).then(function(response) {
      return response.text().then(function(text) {
        var body = null;
        try { body = JSON.parse(text); } catch (e) { body = text; }
        return {status: response.status, body: body};
      });
    });
  };

  Client.prototype.outbox = function() {
    try { return JSON.parse(this.read(kOutbox) || '[]'); } catch (e) { return []; }
  };

  // Keeps `item` ({text, file, game}: a kept game's record) to send, and sends the outbox
  // now when online. `progress(item, p)` hears each step, p being {state, text, ...} with
  // state 'waiting', 'queued', 'proving', 'proved', 'refused' or 'failed'.
  Client.prototype.submit = function(item, progress) {
    var self = this;
    var outbox = this.outbox().filter(function(o) {
      return !(o.board === self.board && o.text === item.text);
    });
    outbox.push({board: this.board, text: item.text, file: item.file, game: item.game});
    if (!this.put(kOutbox, JSON.stringify(outbox))) {
      progress(item, {state: 'failed', text: 'not sent: ' + kNoStorage});
      return Promise.resolve(null);
    }
    if (!this.online()) {
      progress(item, {state: 'waiting', text: 'waiting: sent when the page is online again'});
    }
    return this.flush(progress);
  };

  // Sends what waits in the outbox for this board: as the page loads, on the 'online'
  // event, and again later while some of it could not be sent (the browser may think
  // itself online while the board is not there).
  Client.prototype.flush = function(progress) {
    var self = this;
    var last = this.sending || Promise.resolve(null);
    var run = last.then(function() {
      var mine = self.outbox().filter(function(item) { return item.board === self.board; });
      return mine.reduce(function(before, item) {
        return before.then(function() { return self.online() && self.send(item, progress); });
      }, Promise.resolve(null));
    });
    this.sending = run.then(function() {
      self.sending = null;
      self.retryLater(progress);
    });
    return run;
  };

  Client.prototype.retryLater = function(progress) {
    var self = this;
    if (!this.outbox().some(function(o) { return o.board === self.board; })) {
      this.retryMs = kRetryMs;
      return;
    }
    if (!this.retrying) {
      this.retrying = true;
      this.wait(this.retryMs).then(function() {
        self.retrying = false;
        self.flush(progress);
      });
      this.retryMs = Math.min(2 * this.retryMs, kMaxRetryMs);
    }
  };

  Client.prototype.send = function(item, progress) {
    var self = this;
    var waiting = this.outbox().some(function(o) {
      return o.board === item.board && o.text === item.text;
    });
    if (!waiting) {
      return Promise.resolve(null);  // sent by an earlier flush
    }
    var path = '/api/games?name=' + encodeURIComponent(this.name());
    return this.request(path, {method: 'POST', body: item.text,
                               headers: {'Content-Type': 'text/plain'}})
      .then(function(answer) {
        var reason = answer.body && answer.body.error;
        if (answer.status === 429 || answer.status >= 500) {
          progress(item, {state: 'waiting', text: 'waiting: ' + reason});
          return null;  // kept in the outbox for the next try
        }
        self.dropFromOutbox(item);
        if (answer.status !== 202) {
          if (answer.status === 409 || answer.status === 400) {
            self.setName('');  // the next Submit asks for a name again
          }
          progress(item, {state: 'failed', text: 'not sent: ' + reason});
          return null;
        }
        progress(item, {state: 'queued', id: answer.body.id, text: 'queued'});
        return self.follow(item, answer.body.id, progress);
      }, function() {
        progress(item, {state: 'waiting', text: 'waiting: the board cannot be reached'});
        return null;
      });
  };

  Client.prototype.dropFromOutbox = function(item) {
    var outbox = this.outbox().filter(function(o) {
      return !(o.board === item.board && o.text === item.text);
    });
    this.put(kOutbox, JSON.stringify(outbox));
  };

  // Polls a submission until it is decided, then finds the rank of its game today.
  Client.prototype.follow = function(item, id, progress) {
    var self = this;
    var polls = 0;
    function poll() {
      return self.request('/api/games/' + id).then(function(answer) {
        var status = answer.body && answer.body.status;
        if (status === 'refused') {
          progress(item, {state: 'refused', id: id, text: 'refused: ' + answer.body.reason});
          return answer.body;
        }
        if (status === 'proved') {
          return self.rankToday(item, id, answer.body, progress);
        }
        if (++polls >= kPolls) {
          progress(item, {state: 'proving', id: id, text: 'still proving'});
          return answer.body;
        }
        progress(item, {state: 'proving', id: id, text: 'proving'});
        return self.wait(kPollMs).then(poll);
      });
    }
    return poll();
  };

  Client.prototype.rankToday = function(item, id, verdict, progress) {
    var games = verdict.games || [];
    var game = item.game || (games.length ? games[games.length - 1].game : 1);
    return this.request('/api/board/around/' + id + '?game=' + game + '&period=today')
      .then(function(answer) {
        var rank = answer.status === 200 ? answer.body.rank : null;
        progress(item, {state: 'proved', id: id, rank: rank,
                        text: rank ? 'proved: rank ' + rank + ' today' : 'proved'});
        return verdict;
      });
  };

  Client.prototype.listing = function(rules, period, offset) {
    return this.request('/api/board?rules=' + encodeURIComponent(rules) + '&period=' +
                        encodeURIComponent(period) + '&limit=' + kPage + '&offset=' + offset)
      .then(function(answer) {
        if (answer.status !== 200) {
          throw new Error(answer.body && answer.body.error || 'HTTP ' + answer.status);
        }
        return answer.body;
      });
  };

  Client.prototype.record = function(id) {
    return this.fetch(this.board + '/api/games/' + id + '/record').then(function(response) {
      if (!response.ok) {
        throw new Error('HTTP ' + response.status);
      }
      return response.text();
    });
  };

  var api = {boardAddress: boardAddress, Client: Client};
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = api;
    return;
  }

  // ---------------------------------------------------------------- the panel
  var doc = root.document;
  var storage = null;
  try {
    storage = root.localStorage;
  } catch (e) {
    storage = {getItem: function() { return null; },
               setItem: function() { throw new Error(kNoStorage); }};
  }
  var client = new Client({board: boardAddress(root.location, kBuiltBoard), storage: storage,
                           fetch: root.fetch.bind(root),
                           random: function(b) { root.crypto.getRandomValues(b); },
                           online: function() { return root.navigator.onLine; }});
  var kPeriods = [['today', 'Today', 'today'], ['month', 'This month', 'this month'],
                  ['all', 'All time', 'of all time']];
  var kStandardShips = 3;
  var shown = {rules: 'standard', period: 'today', offset: 0, entries: [], said: ''};

  var style = doc.createElement('style');
  style.textContent =
      '#hall{position:fixed;z-index:2;top:8px;right:8px;box-sizing:border-box;' +
      'width:min(640px,calc(var(--vw) - 16px));max-height:calc(var(--vh) - 16px);overflow:auto;' +
      'overscroll-behavior:contain;touch-action:pan-y;padding:0 12px 12px;background:#111;' +
      'border:1px solid #444;font:15px sans-serif;color:#ccc;user-select:text}' +
      '#hall .heading{display:flex;align-items:center;gap:8px;position:sticky;top:0;' +
      'background:#111;z-index:1}' +
      '#hall h2{font-size:18px;margin:8px auto 8px 0}' +
      '#hall button,#hall select{font:15px sans-serif;min-height:44px;min-width:44px;' +
      'padding:0 10px;color:#eee;background:#222;border:2px solid #777;border-radius:8px}' +
      '#hall button[aria-pressed=true]{border-color:#28ff28}' +
      '#hall .row{display:flex;flex-wrap:wrap;gap:8px;margin:6px 0}' +
      '#hall ol{list-style:none;margin:0;padding:0}' +
      '#hall .entry{display:flex;gap:8px;width:100%;align-items:center;text-align:left;' +
      'border-width:0 0 1px;border-radius:0;background:none}' +
      '#hall .entry span{flex:0 0 auto}' +
      '#hall .entry .name{flex:1 1 0;min-width:0;overflow-wrap:anywhere}' +
      '#hall .entry.mine{border-left:4px solid #28ff28}#hall .you{color:#28ff28}' +
      '#hall .key{font-family:monospace;overflow-wrap:anywhere}';
  doc.head.appendChild(style);

  var panel = doc.createElement('div');
  panel.id = 'hall';
  panel.hidden = true;

  function element(tag, text, className) {
    var e = doc.createElement(tag);
    if (text) {
      e.textContent = text;
    }
    if (className) {
      e.className = className;
    }
    return e;
  }

  function button(parent, label, act) {
    var b = element('button', label);
    b.type = 'button';
    b.addEventListener('click', function(e) {
      e.currentTarget.blur();  // keys go to the game, not to the button
      act();
    });
    parent.appendChild(b);
    return b;
  }

  function length(frames) {
    var seconds = Math.floor(frames / (1193182 / 15360));
    return Math.floor(seconds / 60) + ':' + String(seconds % 60).padStart(2, '0');
  }

  function shipsOf(rules) {
    return rules === 'standard' ? kStandardShips : Number(rules.slice(6));
  }

  // The period's words: 1 on its button, 2 after a rank.
  function periodWord(period, words) {
    return kPeriods.filter(function(p) { return p[0] === period; })[0][words];
  }

  // Asks the board for what the panel shows, and shows it when it answers.
  function load() {
    var asked = shown.rules + ' ' + shown.period + ' ' + shown.offset;
    shown.said = 'Asking the board…';
    render();
    client.listing(shown.rules, shown.period, shown.offset).then(function(listing) {
      if (asked === shown.rules + ' ' + shown.period + ' ' + shown.offset) {
        shown.entries = listing.entries || [];
        shown.said = shown.entries.length ? '' : 'No entry yet.';
        render();
      }
    }, function(error) {
      shown.said = 'The board cannot be reached: ' + error.message;
      render();
    });
  }

  function replayEntry(entry) {
    shown.said = 'Fetching the record…';
    render();
    client.record(entry.id).then(function(text) {
      // The record up to the entry's game, so that the replay ends with it.
      var note = new RegExp('^# game ' + entry.game + ' .*\\n', 'm').exec(text);
      text = note ? text.slice(0, note.index + note[0].length) : text;
      var score = String(entry.score).padStart(7, '0');
      root.ZaderBest.replay(text, entry.game, 'Hall of fame, rank ' + entry.rank + ' ' +
                            periodWord(shown.period, 2) + ', ' + entry.name + ': ' +
                            score + ', ' + length(entry.frames), score);
    }, function(error) {
      shown.said = 'The record cannot be fetched: ' + error.message;
      render();
    });
  }

  function render() {
    panel.textContent = '';
    var heading = element('div', '', 'heading');
    heading.appendChild(element('h2', 'Hall of fame'));
    button(heading, 'Best games', function() {
      open(false);
      root.ZaderBest.open(true);
    });
    button(heading, '\u2715', function() { open(false); }).setAttribute('aria-label', 'Close');
    panel.appendChild(heading);

    var choices = element('div', '', 'row');
    kPeriods.forEach(function(p) {
      var b = button(choices, p[1], function() {
        shown.period = p[0];
        shown.offset = 0;
        load();
      });
      b.setAttribute('aria-pressed', String(p[0] === shown.period));
    });
    // Every other ships-a-game value ranks on a board of its own.
    var rules = element('select');
    rules.setAttribute('aria-label', 'Ships a game');
    for (var ships = 1; ships <= 256; ++ships) {
      var n = ships % 256;  // the help screen's count wraps from 255 to 0
      var option = element('option', n + (n === 1 ? ' ship' : ' ships') +
                           (n === kStandardShips ? ' (standard)' : ''));
      option.value = n === kStandardShips ? 'standard' : 'ships-' + n;
      option.selected = option.value === shown.rules;
      rules.appendChild(option);
    }
    rules.addEventListener('change', function() {
      rules.blur();
      shown.rules = rules.value;
      shown.offset = 0;
      load();
    });
    choices.appendChild(rules);
    panel.appendChild(choices);

    if (shown.said) {
      panel.appendChild(element('p', shown.said, 'said'));
    }
    var list = element('ol');
    shown.entries.forEach(function(entry) {
      var item = element('li');
      var row = button(item, '', function() { replayEntry(entry); });
      var score = String(entry.score).padStart(7, '0');
      row.className = entry.mine ? 'entry mine' : 'entry';
      row.setAttribute('aria-label', 'Replay rank ' + entry.rank + ', ' + entry.name +
                       (entry.mine ? ' (you)' : '') + ', ' + score + ', level ' + entry.level);
      row.appendChild(element('span', String(entry.rank)));
      row.appendChild(element('span', entry.name, 'name'));  // text, never HTML
      if (entry.mine) {
        row.appendChild(element('span', 'you', 'you'));
      }
      row.appendChild(element('span', score));
      row.appendChild(element('span', 'level ' + entry.level));
      row.appendChild(element('span', length(entry.frames)));
      list.appendChild(item);
    });
    panel.appendChild(list);

    var pages = element('div', '', 'row');
    if (shown.offset > 0) {
      button(pages, 'Previous ' + kPage, function() {
        shown.offset = Math.max(0, shown.offset - kPage);
        load();
      });
    }
    if (shown.entries.length === kPage) {
      button(pages, 'Next ' + kPage, function() {
        shown.offset += kPage;
        load();
      });
    }
    panel.appendChild(pages);

    // The key, copied to another device so that the player's entries stay theirs there.
    var keys = element('div', '', 'row');
    button(keys, 'Show my key', function() {
      shown.key = true;
      render();
    });
    button(keys, 'Use a key from another device', function() {
      var given = root.prompt('The key shown on the other device (32 hex digits):', '');
      if (given) {
        try {
          client.useKey(given);
          shown.key = true;
          load();
        } catch (e) {
          shown.said = 'The key was not taken: ' + e.message + '.';
          render();
        }
      }
    });
    panel.appendChild(keys);
    if (shown.key) {
      panel.appendChild(element('p', 'Your key for ' + client.board + ': '));
      panel.lastChild.appendChild(element('span', client.key(), 'key'));
    }
    panel.appendChild(element('p', 'Games proved by replay on ' + client.board + ', ' +
                              shipsOf(shown.rules) + ' ships a game, ' +
                              periodWord(shown.period, 1).toLowerCase() + '.'));
  }

  function open(show) {
    if (!panel.parentNode) {
      doc.body.appendChild(panel);  // over the touch buttons, as the notices are
    }
    panel.hidden = !show;
    if (show) {
      load();
    }
  }

  // A submission's progress, kept beside the kept game it is of and shown in its list.
  function heard(item, progress) {
    var sent = {};
    try {
      sent = JSON.parse(storage.getItem(kSent) || '{}');
    } catch (e) {
      sent = {};
    }
    sent[item.file] = progress.text;
    try {
      storage.setItem(kSent, JSON.stringify(sent));
    } catch (e) {
      // the list shows no progress, the submission goes on
    }
    root.ZaderBest.refresh();
  }

  // Submit on a kept game: the name asked once, then the record sent or kept to send.
  function submit(game) {
    var name = client.name();
    while (!name) {
      name = root.prompt('Your name in the Hall of fame (1 to 24 characters):', '');
      if (name === null) {
        return;
      }
      name = name.trim();
    }
    client.setName(name);
    client.submit({text: game.text, file: game.file, game: game.game}, heard);
  }

  // One list at a time: the Best games list (F2, say) opening closes this one.
  var best = doc.getElementById('best');
  if (best && root.MutationObserver) {
    new root.MutationObserver(function() {
      if (!best.hidden) {
        open(false);
      }
    }).observe(best, {attributes: true, attributeFilter: ['hidden']});
  }

  root.addEventListener('online', function() { client.flush(heard); });
  if (client.online()) {
    client.flush(heard);
  }

  root.ZaderHall = {open: open, submit: submit, client: client,
                    toggle: function() { open(panel.hidden || !panel.parentNode); }};
})(this);
