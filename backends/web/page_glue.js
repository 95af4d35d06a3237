// The page's side of the browser backend: the functions the C++ backend calls (see
// web.h), over the canvas, the keyboard events, the touch buttons' presses (page.js
// hands them here), the gamepads, Web Audio, the clock and the browser's storage, the
// session's journal in it. Handed to the linker with --js-library.
//
// Sections: shared state | clock | screen | keyboard, touch and gamepads | speaker |
// files | the journal | best games | the end

mergeInto(LibraryManager.library, {
  // ---------------------------------------------------------------- shared state
  // The tests and the benchmark read the tone log and the press delays here.
  $ZaderPage__postset: "Module['zaderPage'] = ZaderPage;",
  $ZaderPage: {
    // Keys the browser would otherwise use to scroll, move the focus or go back, and
    // F1 (help): they belong to the game while the page is shown.
    kept: {'ArrowUp': 1, 'ArrowDown': 1, 'ArrowLeft': 1, 'ArrowRight': 1, 'Space': 1, 'Tab': 1,
           'Backspace': 1, 'F1': 1, 'PageUp': 1, 'PageDown': 1, 'Home': 1, 'End': 1, 'Quote': 1,
           'Slash': 1, 'AltLeft': 1, 'AltRight': 1, 'Enter': 1, 'NumpadEnter': 1},
    kMaxQueuedKeys: 1024,

    clockStart: null,     // performance.now() of the first clock reading
    hiddenTotal: 0,       // milliseconds spent hidden before now
    hiddenSince: null,    // performance.now() when the page was hidden, while it is

    canvas: null,
    context: null,
    image: null,          // an ImageData over the program's picture

    keys: [],             // events not yet taken: {kind, code, repeat, time}
    listening: false,
    // A touch button's release waits until the game has seen its press: a later
    // take-in than the press's, and in play a later frame, however short the tap.
    pass: 0,              // take-ins so far (one at every wait)
    frames: 0,            // frames ended so far
    phase: 0,             // as zader_page_phase last said
    touchPresses: {},     // button name -> {pass, frame} of its press taken in
    padsUsed: false,      // a pad's button is down or its stick leans
    padsSeen: false,      // a pad has connected: from then on they are read at every wait
    timer: undefined,     // the sleeps' timing worker; null where none could be made
    timerWake: null,      // the waiting sleep's wake, until the worker answers
    yieldChannel: null,   // a fast-forward's pauses, by a message to itself
    yieldWake: null,

    // Measurement (the benchmark turns it on): press times taken in, then awaiting
    // the first picture of the frame that reads them, then the delays measured.
    measuring: false,
    pressesTaken: [],
    pressesAwaiting: [],
    pressDelays: [],

    audio: null,          // {context, oscillator, gain} once a key or click started it
    kLevel: 0.12,         // the square wave's amplitude, as in the native build
    kLead: 0.03,          // seconds between a frame's tick and its tone on the audio clock
    audioOffset: null,    // audio clock minus emulated clock, seconds
    toneHz: 0,            // what the speaker sounds now
    toneLog: [],          // the latest requests: {hz, seconds, at (audio clock)}

    now: function() {
      return performance.now();
    },

    // The storage item of the file `name`.
    storageKey: function(name) {
      return 'zader.' + name;
    },

    // The stored file `name`, or null when none is stored or the storage is off.
    stored: function(name) {
      try {
        return window.localStorage.getItem(ZaderPage.storageKey(name));
      } catch (e) {
        return null;
      }
    },

    // Stores `text` as the item `key`: false when the browser refuses, even once the
    // session's journal has let go of the room it held there.
    put: function(key, text) {
      for (var tries = 0; tries < 2; ++tries) {
        try {
          window.localStorage.setItem(key, text);
          return true;
        } catch (e) {
          if (!ZaderPage.journalSpill()) {
            return false;
          }
        }
      }
      return false;
    },

    // The session's journal (see "the journal" below): {id, count (the pieces before the
    // last), last (the last piece's text), memory (pieces held here, by number), stored
    // (the storage takes them), ready (the page holds its lock), bytes}.
    journal: null,
    kJournal: 'zader-journal-',
    kJournalPiece: 16384,             // characters of a stored piece
    kJournalMost: 4 * 1024 * 1024,    // the largest record kept: past it, nothing is kept

    journalKey: function(n) {
      return ZaderPage.kJournal + ZaderPage.journal.id + '-' + n;
    },

    // Piece `n` of the journal goes to the storage, or stays here until the page holds
    // the journal's lock, or for good once the storage refuses it.
    journalSave: function(n, text) {
      var j = ZaderPage.journal;
      j.memory[n] = text;
      if (j.ready && j.stored) {
        try {
          window.localStorage.setItem(ZaderPage.journalKey(n), text);
          delete j.memory[n];
        } catch (e) {
          ZaderPage.journalSpill();
        }
      }
    },

    journalReady: function() {
      var j = ZaderPage.journal;
      j.ready = true;
      for (var n in j.memory) {
        ZaderPage.journalSave(+n, j.memory[n]);
      }
    },

    // The storage is full or refused: the journal is held here from now on, and what it
    // held there is let go, for the kept games and the settings. False when it held none.
    journalSpill: function() {
      var j = ZaderPage.journal;
      if (!j || !j.stored) {
        return false;
      }
      j.stored = false;
      try {
        for (var n = 0; n <= j.count; ++n) {
          var key = ZaderPage.journalKey(n);
          if (!(n in j.memory)) {
            j.memory[n] = window.localStorage.getItem(key);
          }
          window.localStorage.removeItem(key);
        }
      } catch (e) {
        // switched off since: the journal lost what it held there (journalText says so)
      }
      return true;
    },

    // What the program wrote to the journal: its last piece grows, and goes to the storage
    // again (its buffer's worth at a time), the pieces before it each once.
    journalAdd: function(text, length) {
      var j = ZaderPage.journal;
      j.bytes += length;
      if (j.bytes > ZaderPage.kJournalMost) {
        return;  // no game past here is kept
      }
      j.last += text;
      for (; j.last.length >= ZaderPage.kJournalPiece; ++j.count) {
        ZaderPage.journalSave(j.count, j.last.slice(0, ZaderPage.kJournalPiece));
        j.last = j.last.slice(ZaderPage.kJournalPiece);
      }
      ZaderPage.journalSave(j.count, j.last);
    },

    // The journal's text, or null when a piece of it is gone.
    journalText: function() {
      var j = ZaderPage.journal;
      var pieces = [];
      try {
        for (var n = 0; j.bytes > 0 && n <= j.count; ++n) {
          pieces.push(n in j.memory ? j.memory[n]
                                    : window.localStorage.getItem(ZaderPage.journalKey(n)));
        }
      } catch (e) {
        return null;
      }
      return pieces.indexOf(null) < 0 ? pieces.join('') : null;
    },

    listen: function() {
      if (ZaderPage.listening) {
        return;
      }
      ZaderPage.listening = true;
      window.addEventListener('keydown', ZaderPage.onKeyDown, true);
      window.addEventListener('keyup', ZaderPage.onKeyUp, true);
      window.addEventListener('blur', ZaderPage.onBlur);
      // Some browsers grant the audio only at the end of a touch.
      ['pointerdown', 'pointerup', 'touchend'].forEach(function(type) {
        window.addEventListener(type, ZaderPage.startAudio, true);
      });
      document.addEventListener('visibilitychange', ZaderPage.onVisibility);
      window.addEventListener('gamepadconnected', function() {
        ZaderPage.padsSeen = true;
      });
      if (document.hidden) {
        ZaderPage.hiddenSince = ZaderPage.now();
      }
    },

    // The page's key events wait in `keys` until the game's next wait takes them.
    queue: function(event) {
      if (ZaderPage.keys.length < ZaderPage.kMaxQueuedKeys) {
        ZaderPage.keys.push(event);
      }
    },

    onKeyDown: function(e) {
      if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) {
        e.preventDefault();  // Alt+Enter belongs to the page, not to the game
        if (!e.repeat && Module['toggleFullscreen']) {
          Module['toggleFullscreen']();
        }
        return;
      }
      if (ZaderPage.kept[e.code] === 1) {
        e.preventDefault();
      }
      ZaderPage.startAudio();
      if (Module['onKeyboardUsed']) {
        Module['onKeyboardUsed']();
      }
      ZaderPage.queue({kind: 1, code: e.code, repeat: e.repeat, time: e.timeStamp});
    },

    // The timing worker's answer: the sleep waiting for it goes on.
    wakeSleep: function() {
      var woken = ZaderPage.timerWake;
      ZaderPage.timerWake = null;
      if (woken) woken();
    },

    // A touch button goes down or up (page.js): `name` is the control it stands for
    // or the scan code of its fixed key.
    touch: function(name, down, time) {
      ZaderPage.startAudio();
      ZaderPage.queue({kind: down ? 4 : 5, code: name, repeat: false,
                       time: time === undefined ? ZaderPage.now() : time});
    },

    // Whether the release at the head of the queue must wait for its press to be seen.
    releaseWaits: function(event) {
      var press = event.kind === 5 ? ZaderPage.touchPresses[event.code] : undefined;
      if (!press) {
        return false;
      }
      // A screen that ends no frames (the help screen waits for keys) is not waited for.
      return press.pass === ZaderPage.pass ||
             (ZaderPage.phase !== 3 && press.frame === ZaderPage.frames &&
              ZaderPage.pass < press.pass + 20);
    },

    onKeyUp: function(e) {
      if (ZaderPage.kept[e.code] === 1) {
        e.preventDefault();
      }
      ZaderPage.queue({kind: 2, code: e.code, repeat: false, time: e.timeStamp});
    },

    // The page's Stop button: a replay running ends at the next take-in.
    stopReplay: function() {
      ZaderPage.keys.unshift({kind: 6, code: '', repeat: false, time: ZaderPage.now()});
    },

    onBlur: function() {
      ZaderPage.queue({kind: 3, code: '', repeat: false, time: 0});
    },

    onVisibility: function() {
      var now = ZaderPage.now();
      if (document.hidden) {
        if (ZaderPage.hiddenSince === null) {
          ZaderPage.hiddenSince = now;
        }
        ZaderPage.onBlur();
        if (ZaderPage.audio) {
          ZaderPage.audio.context.suspend();
        }
      } else {
        if (ZaderPage.hiddenSince !== null) {
          ZaderPage.hiddenTotal += now - ZaderPage.hiddenSince;
          ZaderPage.hiddenSince = null;
        }
        if (ZaderPage.audio) {
          ZaderPage.audio.context.resume();
        }
      }
    },

    // Browsers let a page sound only after the player has pressed a key, clicked or
    // touched. A context the system interrupted (a call, a locked screen) or
    // suspended resumes at the next of them.
    startAudio: function() {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context || document.hidden) {
        return;
      }
      if (!ZaderPage.audio) {
        var context = new Context();
        var oscillator = context.createOscillator();
        var gain = context.createGain();
        oscillator.type = 'square';
        gain.gain.value = 0;
        oscillator.connect(gain);
        gain.connect(context.destination);
        oscillator.start();
        ZaderPage.audio = {context: context, oscillator: oscillator, gain: gain};
        ZaderPage.audioOffset = null;
        ZaderPage.sound(ZaderPage.toneHz, context.currentTime);
        context.addEventListener('statechange', function() {
          // The clocks are tied again when it runs: the audio clock stood still.
          ZaderPage.audioOffset = null;
        });
      }
      if (ZaderPage.audio.context.state !== 'running') {
        ZaderPage.audio.context.resume().catch(function() {});
      }
    },

    // The audio clock's time for `seconds` of the emulated clock: a fixed lead ahead
    // of the tick, so the tones keep the spacing of the frames. The two clocks are
    // tied again when a request would fall in the past or too far ahead (the clocks
    // drift apart, or one stood still while the other ran). An emulated clock `held`
    // seconds behind the page's, catching up after a late wake, is not out of step:
    // its tones keep their places, only never before now.
    audioTimeOf: function(seconds, held) {
      var now = ZaderPage.audio.context.currentTime;
      var at = ZaderPage.audioOffset === null ? -1 : seconds + ZaderPage.audioOffset;
      if (at + held < now + 0.005 || at + held > now + 0.25) {
        ZaderPage.audioOffset = now + ZaderPage.kLead - seconds - held;
        at = seconds + ZaderPage.audioOffset;
      }
      return Math.max(at, now);
    },

    sound: function(hz, at) {
      var audio = ZaderPage.audio;
      if (hz > 0) {
        audio.oscillator.frequency.setValueAtTime(hz, at);
        audio.gain.gain.setValueAtTime(ZaderPage.kLevel, at);
      } else {
        audio.gain.gain.setValueAtTime(0, at);
      }
    },
  },

  // ---------------------------------------------------------------- clock
  zader_page_clock_ms__deps: ['$ZaderPage'],
  zader_page_clock_ms: function() {
    var now = ZaderPage.now();
    if (ZaderPage.clockStart === null) {
      ZaderPage.clockStart = now;
      ZaderPage.listen();
    }
    var hidden = ZaderPage.hiddenTotal;
    if (ZaderPage.hiddenSince !== null) {
      hidden += now - Math.max(ZaderPage.hiddenSince, ZaderPage.clockStart);
    }
    return now - ZaderPage.clockStart - hidden;
  },

  // The waits' sleep, as emscripten_sleep but timed by a worker's clock: while a
  // finger is on the screen Chromium puts its input first and holds the page's own
  // timers back, tasks of the highest priority too, but a worker's message comes on
  // time (see bench/RESULTS.md). Where no worker can be made the sleep is a task of
  // the highest priority, or a plain timer. Each sleep posts one request and ends
  // only on its answer, so there is never more than one in flight.
  zader_page_sleep__deps: ['$ZaderPage'],
  zader_page_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      if (ms > 0 && ZaderPage.timer === undefined) {
        ZaderPage.timer = null;
        try {
          var source = 'onmessage=function(e){setTimeout(function(){postMessage(0)},e.data)}';
          var url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
          ZaderPage.timer = new Worker(url);
          ZaderPage.timer.onmessage = ZaderPage.wakeSleep;
          ZaderPage.timer.onerror = function() {
            // The worker could not start (a policy forbids it): the waiting sleep and
            // every later one go by the page's own timers.
            ZaderPage.timer = null;
            ZaderPage.wakeSleep();
          };
        } catch (e) {
          ZaderPage.timer = null;
        }
      }
      if (ms > 0 && ZaderPage.timer) {
        ZaderPage.timerWake = wakeUp;
        ZaderPage.timer.postMessage(ms);
      } else if (window.scheduler && window.scheduler.postTask) {
        window.scheduler.postTask(wakeUp, {priority: 'user-blocking', delay: ms});
      } else {
        setTimeout(wakeUp, ms);
      }
    });
  },

  // A fast-forward's pause: the page's other tasks of any priority (the tests' reads,
  // a click, a picture) run, and the program goes on at once after them, with no
  // timer's clamp.
  zader_page_yield__deps: ['$ZaderPage'],
  zader_page_yield: function() {
    Asyncify.handleSleep(function(wakeUp) {
      if (!ZaderPage.yieldChannel) {
        ZaderPage.yieldChannel = new MessageChannel();
        ZaderPage.yieldChannel.port1.onmessage = function() {
          var woken = ZaderPage.yieldWake;
          ZaderPage.yieldWake = null;
          if (woken) woken();
        };
      }
      ZaderPage.yieldWake = wakeUp;
      ZaderPage.yieldChannel.port2.postMessage(0);
    });
  },

  zader_page_hidden__deps: ['$ZaderPage'],
  zader_page_hidden: function() {
    return document.hidden ? 1 : 0;
  },

  zader_page_time_of_day: function() {
    var d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 +
           Math.floor(d.getMilliseconds() / 10);
  },

  // ---------------------------------------------------------------- screen
  zader_page_open_canvas__deps: ['$ZaderPage'],
  zader_page_open_canvas: function(message, size) {
    ZaderPage.listen();
    var canvas = document.getElementById('screen');
    // Desynchronized: the canvas is shown without waiting for the page's next
    // composited frame, which halves what each picture costs the main thread.
    var context = canvas ? canvas.getContext('2d', {alpha: false, desynchronized: true}) : null;
    if (!context) {
      stringToUTF8(canvas ? 'this browser cannot draw on the page (no 2D canvas)'
                          : 'the page has no canvas to draw on', message, size);
      return 0;
    }
    ZaderPage.canvas = canvas;
    ZaderPage.context = context;
    ZaderPage.image = null;
    if (Module['onScreenOpened']) {
      Module['onScreenOpened']();
    }
    return 1;
  },

  zader_page_close_canvas__deps: ['$ZaderPage'],
  zader_page_close_canvas: function() {
    ZaderPage.context = null;
    ZaderPage.image = null;
    if (Module['onScreenClosed']) {
      Module['onScreenClosed']();
    }
  },

  zader_page_show__deps: ['$ZaderPage'],
  zader_page_show: function(rgba, x, y, w, h) {
    if (!ZaderPage.context) {
      return;
    }
    var image = ZaderPage.image;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 480 * 4), 640, 480);
      ZaderPage.image = image;
    }
    ZaderPage.context.putImageData(image, 0, 0, x, y, w, h);
    if (ZaderPage.pressesAwaiting.length > 0) {
      var shown = ZaderPage.now();
      for (var i = 0; i < ZaderPage.pressesAwaiting.length; ++i) {
        ZaderPage.pressDelays.push(shown - ZaderPage.pressesAwaiting[i]);
      }
      ZaderPage.pressesAwaiting = [];
    }
  },

  // ---------------------------------------------------------------- keyboard, touch and gamepads
  zader_page_take_key__deps: ['$ZaderPage'],
  zader_page_take_key: function(code, size, repeat) {
    var event = ZaderPage.keys[0];
    if (!event || ZaderPage.releaseWaits(event)) {
      return 0;
    }
    ZaderPage.keys.shift();
    stringToUTF8(event.code, code, size);
    HEAP32[repeat >> 2] = event.repeat ? 1 : 0;
    if (event.kind === 4) {
      ZaderPage.touchPresses[event.code] = {pass: ZaderPage.pass, frame: ZaderPage.frames};
    } else if (event.kind === 5) {
      delete ZaderPage.touchPresses[event.code];
    }
    if (ZaderPage.measuring && (event.kind === 1 || event.kind === 4) && !event.repeat) {
      ZaderPage.pressesTaken.push(event.time);
    }
    return event.kind;
  },

  // Called at the start of every take-in, so at every wait, as the window pumps its
  // events: the pads of the standard mapping have no events to wait for.
  zader_page_pads__deps: ['$ZaderPage'],
  zader_page_pads: function(state, max) {
    ++ZaderPage.pass;
    // Until a pad connects there is nothing to read (the browser shows none before).
    var list = ZaderPage.padsSeen && navigator.getGamepads ? navigator.getGamepads() : [];
    var count = 0;
    var used = false;
    for (var i = 0; i < list.length && count < max; ++i) {
      var pad = list[i];
      if (!pad || pad.connected === false) {
        continue;
      }
      var bits = 0;
      for (var b = 0; b < pad.buttons.length && b < 17; ++b) {
        var button = pad.buttons[b];
        if (button && (button.pressed || button.value > 0.5)) {
          bits |= 1 << b;
        }
      }
      var scaled = function(v) {
        return Math.max(-32767, Math.min(32767, Math.round((v || 0) * 32767)));
      };
      var x = scaled(pad.axes[0]);
      var y = scaled(pad.axes[1]);
      var trigger = scaled(pad.buttons[7] ? pad.buttons[7].value : 0);
      var at = (state >> 2) + count * 5;
      HEAP32[at] = pad.index;
      HEAP32[at + 1] = bits;
      HEAP32[at + 2] = x;
      HEAP32[at + 3] = y;
      HEAP32[at + 4] = trigger;
      used = used || bits !== 0 || Math.abs(x) > 16000 || Math.abs(y) > 16000;
      ++count;
    }
    if (used !== ZaderPage.padsUsed) {
      ZaderPage.padsUsed = used;
      if (used && Module['onPadUsed']) {
        Module['onPadUsed']();
      }
    }
    return count;
  },

  zader_page_phase__deps: ['$ZaderPage'],
  zader_page_phase: function(phase) {
    ZaderPage.phase = phase;
    if (Module['onPhase']) {
      Module['onPhase'](phase);
    }
  },

  zader_page_frame_end__deps: ['$ZaderPage'],
  zader_page_frame_end: function() {
    ++ZaderPage.frames;
    if (ZaderPage.pressesTaken.length > 0) {
      ZaderPage.pressesAwaiting = ZaderPage.pressesAwaiting.concat(ZaderPage.pressesTaken);
      ZaderPage.pressesTaken = [];
    }
  },

  // ---------------------------------------------------------------- speaker
  zader_page_tone__deps: ['$ZaderPage'],
  zader_page_tone: function(hz, seconds, held) {
    ZaderPage.toneHz = hz;
    var at = null;
    if (ZaderPage.audio) {
      at = ZaderPage.audioTimeOf(seconds, held);
      ZaderPage.sound(hz, at);
    }
    ZaderPage.toneLog.push({hz: hz, seconds: seconds, at: at});
    if (ZaderPage.toneLog.length > 4096) {
      ZaderPage.toneLog.splice(0, 2048);
    }
  },

  // ---------------------------------------------------------------- files
  // The files the game saves live in the browser's storage, one item a file, each
  // byte of the file one character of the item (codes 0 to 255).
  zader_page_stored_file__deps: ['$ZaderPage'],
  zader_page_stored_file: function(name, text, size) {
    var stored = ZaderPage.stored(UTF8ToString(name));
    if (stored === null) {
      return -1;
    }
    var length = Math.min(stored.length, size);
    for (var i = 0; i < length; ++i) {
      // A character no byte gives (the item edited by hand) is shown as '?', never
      // taken for the byte of its low eight bits.
      var c = stored.charCodeAt(i);
      HEAPU8[text + i] = c <= 0xFF ? c : 0x3F;
    }
    return stored.length;
  },

  zader_page_store_file__deps: ['$ZaderPage'],
  zader_page_store_file: function(name, text, length) {
    var chars = [];
    for (var i = 0; i < length; ++i) {
      chars.push(String.fromCharCode(HEAPU8[text + i]));
    }
    // Full, or switched off: the item is as it was.
    return ZaderPage.put(ZaderPage.storageKey(UTF8ToString(name)), chars.join('')) ? 1 : 0;
  },

  // ---------------------------------------------------------------- the journal
  // The session's record as it goes, in pieces of the browser's storage:
  // zader-journal-<start>-<tag>-<n>, each written whole as the program's stream passes its
  // text on (a kilobyte at a time, and at each game's end), so that no item is rewritten
  // past its piece's size. The page holds the journal's lock (Web Locks) while it runs,
  // so that another tab never takes it for a dead one; the pieces go to the storage once
  // it holds it. At its start a page removes the journals whose lock no page holds, or
  // where the browser has no locks, those of sessions started over a day ago: the games
  // of theirs that ranked were kept as they ended.
  zader_page_journal_open__deps: ['$ZaderPage', '$FS'],
  zader_page_journal_open: function(path) {
    FS.registerDevice(FS.makedev(64, 0), {write: function(stream, buffer, offset, length) {
      ZaderPage.journalAdd(UTF8ArrayToString(HEAPU8, offset, length), length);
      return length;
    }});
    FS.mkdev(UTF8ToString(path), FS.makedev(64, 0));
    var id = Date.now() + '-' + Math.random().toString(36).slice(2, 8);
    var j = ZaderPage.journal = {id: id, count: 0, last: '', memory: {}, stored: true,
                                 ready: false, bytes: 0, swept: false};
    var keys = [];
    try {
      for (var i = 0; i < window.localStorage.length; ++i) {
        keys.push(window.localStorage.key(i));
      }
    } catch (e) {
      j.stored = false;
    }
    // Only the items seen before the locks are asked: each was stored after its page held
    // its lock.
    var sweep = function(live) {
      keys.forEach(function(key) {
        var m = /^zader-journal-((\d+)-\w+)-\d+$/.exec(key);
        if (m && m[1] !== id && !live(m)) {
          window.localStorage.removeItem(key);  // listed a moment ago, so there
        }
      });
      j.swept = true;
    };
    var locks = navigator.locks;
    if (!locks) {
      ZaderPage.journalReady();
      sweep(function(m) { return Date.now() - m[2] < 86400000; });
      return;
    }
    locks.request(ZaderPage.kJournal + id, function() {
      ZaderPage.journalReady();
      return new Promise(function() {});  // held while the page runs
    }).catch(ZaderPage.journalReady);
    locks.query().then(function(state) {
      var held = state.held.concat(state.pending).map(function(l) { return l.name; });
      sweep(function(m) { return held.indexOf(ZaderPage.kJournal + m[1]) >= 0; });
    }, function() {});
  },

  zader_page_journal_bytes__deps: ['$ZaderPage'],
  zader_page_journal_bytes: function() {
    return ZaderPage.journal.bytes;
  },

  zader_page_journal_remove__deps: ['$ZaderPage'],
  zader_page_journal_remove: function() {
    var j = ZaderPage.journal;
    try {
      for (var n = 0; j.stored && n <= j.count; ++n) {
        window.localStorage.removeItem(ZaderPage.journalKey(n));
      }
    } catch (e) {
      // switched off since: nothing can be removed
    }
    j.memory = {};
  },

  // ---------------------------------------------------------------- best games
  // page/best.js keeps them; without it (a page of our own tests) nothing is kept. A game's
  // record is the journal's text and then `text`, read only when the game ranks.
  zader_page_keep_game__deps: ['$ZaderPage'],
  zader_page_keep_game: function(text, length, score, level, number, frames, at) {
    if (!window.ZaderBest) {
      return 1;
    }
    var last = UTF8ToString(text, length);
    return window.ZaderBest.keep(function() {
      var journal = ZaderPage.journalText();
      return journal === null ? null : journal + last;
    }, {
      score: UTF8ToString(score), level: level, game: number, frames: frames,
      at: UTF8ToString(at)}) ? 1 : 0;
  },

  // Asked twice: for the length, then for the text, which is copied into the program
  // once and then let go by the page.
  zader_page_replay_text: function(text, size, game) {
    var asked = window.ZaderBest ? window.ZaderBest.replayAsked() : null;
    if (!asked || asked.text === null) {
      return -1;
    }
    if (asked.bytes === undefined) {
      asked.bytes = lengthBytesUTF8(asked.text);
    }
    var length = asked.bytes;
    if (length < size) {
      stringToUTF8(asked.text, text, size);
      HEAP32[game >> 2] = asked.game;
      window.ZaderBest.replayTaken();
    }
    return length;
  },

  zader_page_notice: function(text) {
    if (window.ZaderNotice) {
      window.ZaderNotice(UTF8ToString(text));
    }
  },

  zader_page_dropped_text: function(text, size) {
    stringToUTF8(window.ZaderBest.droppedText(), text, size);
  },

  zader_page_replay_refused: function(reason) {
    if (window.ZaderBest) {
      window.ZaderBest.refused(UTF8ToString(reason));
    }
  },

  // ---------------------------------------------------------------- the end
  zader_page_ended__deps: ['$ZaderPage'],
  zader_page_ended: function(code, replay) {
    if (ZaderPage.audio) {
      ZaderPage.audio.gain.gain.cancelScheduledValues(0);
      ZaderPage.audio.gain.gain.value = 0;
    }
    if (Module['onProgramEnded']) {
      Module['onProgramEnded'](code, ZaderPage.stored('zaderdata') !== null, replay);
    }
  },
});
