// The page's side of the Hall of fame, for the page to wire in: a client of one board (its
// key made once for that board and kept in storage by the board's address, the name asked
// once, submissions kept in an outbox while offline and sent when online, their progress
// polled) and the rows of a listing, made with textContent only (a name is never HTML).
// It runs in the page and, with its browser parts given, under node for its test.
(function (root) {
  'use strict';

  var kKeyPrefix = 'zader-board-key:';   // + the board's address: no board sees another's key
  var kNameStore = 'zader-board-name';
  var kOutbox = 'zader-board-outbox';    // records waiting to be sent, oldest first
  var kPolls = 600;                      // a submission's status asked at most this often
  var kPollMs = 500;

  // The board's address: ?board=URL, else the one given at build time, else the page's own.
  function boardAddress(location, built) {
    var asked = new URLSearchParams(location.search).get('board');
    var address = asked || built || location.origin;
    return address.replace(/\/+$/, '');
  }

  function Client(options) {
    this.board = options.board;
    this.storage = options.storage;
    this.fetch = options.fetch;
    this.random = options.random;         // fills a Uint8Array with random bytes
    this.online = options.online;         // () => whether the browser is online
    this.wait = options.wait || function (ms) {
      return new Promise(function (done) { setTimeout(done, ms); });
    };
  }

  Client.prototype.key = function () {
    var name = kKeyPrefix + this.board;
    var key = this.storage.getItem(name);
    if (!key || !/^[0-9a-f]{32}$/.test(key)) {
      var bytes = new Uint8Array(16);
      this.random(bytes);
      key = Array.prototype.map.call(bytes, function (b) {
        return (b < 16 ? '0' : '') + b.toString(16);
      }).join('');
      this.storage.setItem(name, key);
    }
    return key;
  };

  // The key copied from another device, so that its entries stay the player's.
  Client.prototype.useKey = function (key) {
    if (!/^[0-9a-fA-F]{32}$/.test(key)) {
      throw new Error('a key is 32 hex digits');
    }
    this.storage.setItem(kKeyPrefix + this.board, key.toLowerCase());
  };

  Client.prototype.name = function () { return this.storage.getItem(kNameStore) || ''; };
  Client.prototype.setName = function (name) { this.storage.setItem(kNameStore, name); };

  Client.prototype.request = function (path, init) {
    init = init || {};
    init.headers = Object.assign({Authorization: 'Bearer ' + this.key()}, init.headers || {});
    return this.fetch(this.board + path, init).then(function (response) {
      return response.text().then(function (text) {
        var body = null;
        try { body = JSON.parse(text); } catch (e) { body = text; }
        return {status: response.status, body: body, response: response};
      });
    });
  };

  function readOutbox(storage) {
    try { return JSON.parse(storage.getItem(kOutbox) || '[]'); } catch (e) { return []; }
  }

  // Keeps a record to send; sends the outbox now when online. `progress` hears
  // {state: 'waiting'|'queued'|'proving'|'proved'|'refused'|'failed', ...}.
  Client.prototype.submit = function (text, progress) {
    var outbox = readOutbox(this.storage);
    outbox.push({board: this.board, text: text});
    this.storage.setItem(kOutbox, JSON.stringify(outbox));
    if (!this.online()) {
      progress({state: 'waiting', reason: 'offline: sent when the page is online again'});
      return Promise.resolve(null);
    }
    return this.flush(progress);
  };

  // Sends what waits in the outbox for this board (on start and on the 'online' event).
  Client.prototype.flush = function (progress) {
    var self = this;
    var outbox = readOutbox(this.storage);
    var mine = outbox.filter(function (item) { return item.board === self.board; });
    var last = Promise.resolve(null);
    mine.forEach(function (item) {
      last = last.then(function () { return self.send(item, progress); });
    });
    return last;
  };

  Client.prototype.send = function (item, progress) {
    var self = this;
    var path = '/api/games?name=' + encodeURIComponent(this.name());
    return this.request(path, {method: 'POST', body: item.text,
                               headers: {'Content-Type': 'text/plain'}})
      .then(function (answer) {
        if (answer.status === 429 || answer.status >= 500) {
          progress({state: 'waiting', reason: answer.body && answer.body.error});
          return null;  // kept in the outbox for the next try
        }
        self.dropFromOutbox(item);
        if (answer.status !== 202) {
          progress({state: 'failed', reason: answer.body && answer.body.error});
          return null;
        }
        progress({state: 'queued', id: answer.body.id});
        return self.follow(answer.body.id, progress);
      }, function () {
        progress({state: 'waiting', reason: 'the board cannot be reached'});
        return null;
      });
  };

  Client.prototype.dropFromOutbox = function (item) {
    var outbox = readOutbox(this.storage);
    var at = outbox.findIndex(function (o) { return o.board === item.board && o.text === item.text; });
    if (at >= 0) {
      outbox.splice(at, 1);
    }
    this.storage.setItem(kOutbox, JSON.stringify(outbox));
  };

  // Polls a submission until it is decided, then finds the rank of its best game today.
  Client.prototype.follow = function (id, progress) {
    var self = this;
    var polls = 0;
    function poll() {
      return self.request('/api/games/' + id).then(function (answer) {
        var status = answer.body && answer.body.status;
        if (status === 'refused') {
          progress({state: 'refused', id: id, reason: answer.body.reason});
          return answer.body;
        }
        if (status === 'proved') {
          return self.rankToday(id, answer.body, progress);
        }
        if (++polls >= kPolls) {
          progress({state: 'waiting', id: id, reason: 'still proving'});
          return answer.body;
        }
        progress({state: 'proving', id: id});
        return self.wait(kPollMs).then(poll);
      });
    }
    return poll();
  };

  Client.prototype.rankToday = function (id, verdict, progress) {
    var games = verdict.games || [];
    var best = games.reduce(function (a, g) { return !a || g.score > a.score ? g : a; }, null);
    if (!best) {
      progress({state: 'proved', id: id, games: games});
      return Promise.resolve(verdict);
    }
    return this.request('/api/board/around/' + id + '?game=' + best.game + '&period=today')
      .then(function (answer) {
        var rank = answer.status === 200 ? answer.body.rank : null;
        progress({state: 'proved', id: id, games: games, rank: rank, rules: best.rules,
                  text: rank ? 'proved: rank ' + rank + ' today' : 'proved'});
        return verdict;
      });
  };

  Client.prototype.listing = function (rules, period, offset) {
    return this.request('/api/board?rules=' + encodeURIComponent(rules) + '&period=' +
                        encodeURIComponent(period) + '&limit=50&offset=' + (offset || 0))
      .then(function (answer) { return answer.body; });
  };

  Client.prototype.record = function (id) {
    return this.fetch(this.board + '/api/games/' + id + '/record').then(function (response) {
      return response.ok ? response.text() : null;
    });
  };

  // The rows of a listing into `list` (an <ol>): rank, name, score, level; the player's
  // own marked; a tap on a row asks for its replay.
  function renderEntries(doc, list, entries, onReplay) {
    while (list.firstChild) {
      list.removeChild(list.firstChild);
    }
    entries.forEach(function (entry) {
      var row = doc.createElement('li');
      row.className = entry.mine ? 'entry mine' : 'entry';
      [String(entry.rank), entry.name, entry.score, 'level ' + entry.level].forEach(function (t) {
        var cell = doc.createElement('span');
        cell.textContent = t;
        row.appendChild(cell);
      });
      row.addEventListener('click', function () { onReplay(entry); });
      list.appendChild(row);
    });
  }

  var api = {boardAddress: boardAddress, Client: Client, renderEntries: renderEntries};
  if (typeof module !== 'undefined' && module.exports) {
    module.exports = api;
  } else {
    root.ZaderHallOfFame = api;
  }
})(this);
