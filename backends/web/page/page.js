// The page around the game: the full-screen button and Alt+Enter, the touch buttons and
// the marks of the game's toggles, the "text screen" that shows what the program wrote
// (a graphics failure, a run-time error, the end of the program) instead of the canvas,
// a replay's label, Stop button and end, the notices of the page, and the service worker
// that keeps the page for offline play and says when a new version is ready. The game
// itself is zader.js.
//
// Sections: text screen | notices | replay | full screen | touch buttons | toggles |
// offline | the game's hooks
'use strict';

(function() {
  var stage = document.getElementById('stage');
  var body = document.body;
  var text = document.getElementById('text');
  var output = [];

  // ---------------------------------------------------------------- text screen

  function write(line) {
    output.push(line);
  }

  function showText(lines, buttons) {
    text.textContent = lines.join('\n') + '\n';
    (buttons || []).forEach(function(button) {
      text.appendChild(button);
    });
    stage.classList.add('text');
  }

  function button(id, label, action) {
    var b = document.createElement('button');
    b.id = id;
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', action);
    return b;
  }

  // ---------------------------------------------------------------- notices
  // A line on the page itself for a few seconds, whatever else is open.
  var noticeBox = document.getElementById('notice');
  var noticeTimer = null;
  var kNoticeMs = 6000;

  function notify(what, buttons) {
    noticeBox.textContent = what;
    (buttons || []).forEach(function(b) {
      noticeBox.appendChild(b);
    });
    noticeBox.hidden = false;
    clearTimeout(noticeTimer);
    if (!buttons) {
      noticeTimer = setTimeout(function() {
        noticeBox.hidden = true;
      }, kNoticeMs);
    }
  }
  window.ZaderNotice = notify;

  // ---------------------------------------------------------------- replay
  // While a record replays: its label and a Stop button (Escape held a second stops it
  // too); at its end, the score in words, Play and the best games.
  var replayBar = document.getElementById('replay');

  function playing() {
    return window.ZaderBest ? ZaderBest.playing() : null;
  }

  function showReplayBar() {
    var what = playing();
    if (!what) {
      return;
    }
    document.getElementById('replay-label').textContent = 'Replay: ' + what.label;
    replayBar.hidden = false;
    body.classList.add('replaying');
  }

  document.getElementById('replay-stop').addEventListener('click', function(e) {
    e.currentTarget.blur();
    if (page()) {
      page().stopReplay();
    }
  });

  function points(score) {
    return Number(score).toLocaleString('en-US') + (Number(score) === 1 ? ' point' : ' points');
  }

  // The end of a replay (`stopped` by the player or not): said in words, with what next.
  function showReplayEnd(stopped) {
    var what = playing();
    document.getElementById('replay-words').textContent =
        stopped ? 'Replay stopped.'
                : 'Replay over' + (what && what.score ? ': ' + points(what.score) : '.');
    replayBar.classList.add('over');
    replayBar.hidden = false;
    document.getElementById('replay-play').focus();
  }

  document.getElementById('replay-play').addEventListener('click', function() {
    location.reload();
  });
  document.getElementById('replay-best').addEventListener('click', function(e) {
    e.currentTarget.blur();
    if (window.ZaderBest) {
      ZaderBest.open(true);
    }
  });

  // ---------------------------------------------------------------- full screen
  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      // The whole page, so that the touch buttons and the lists stay with the picture.
      document.documentElement.requestFullscreen().catch(function() {});
    }
  }

  var pointerTimer = null;
  window.addEventListener('pointermove', function() {
    document.body.classList.add('pointer');
    clearTimeout(pointerTimer);
    pointerTimer = setTimeout(function() {
      document.body.classList.remove('pointer');
    }, 2000);
  });

  document.addEventListener('fullscreenchange', function() {
    document.getElementById('fullscreen').textContent =
        document.fullscreenElement ? 'Leave full screen' : 'Full screen';
  });

  document.getElementById('fullscreen').addEventListener('click', function(e) {
    toggleFullscreen();
    e.currentTarget.blur();  // keys go to the game, not to the button
  });

  if (!document.documentElement.requestFullscreen) {
    document.body.classList.add('no-fullscreen');
  }

  // ---------------------------------------------------------------- touch buttons
  // Each finger holds the button it is on: one that slides onto another button lets
  // the first go and holds the second, one that slides off or is cancelled lets go.
  // The presses reach the game through the same queue as the keys (page_glue.js).
  var fingers = {};  // pointerId -> the button it holds, or null

  function showTouch(shown) {
    body.classList.toggle('touch', shown);
  }

  function page() {
    return window.Module && Module.zaderPage;
  }

  function press(button, down, time) {
    button.classList.toggle('held', down);
    if (button.dataset.action === 'fullscreen') {
      // At the end of the touch: a browser lets a page go full screen only from
      // an event that grants activation, which the start of a touch is not.
      if (!down) {
        toggleFullscreen();
      }
    } else if (button.dataset.action === 'best') {
      if (!down && window.ZaderBest) {
        ZaderBest.toggle();
      }
    } else if (page()) {
      page().touch(button.dataset.key, down, time);
    }
  }

  function buttonAt(x, y) {
    var under = document.elementFromPoint(x, y);
    var button = under && under.closest ? under.closest('#pad button') : null;
    return button && button.offsetParent !== null ? button : null;
  }

  function holdingOthers(button, except) {
    return Object.keys(fingers).some(function(id) {
      return id !== String(except) && fingers[id] === button;
    });
  }

  function move(e, button) {
    var held = fingers[e.pointerId] || null;
    if (held === button) {
      return;
    }
    fingers[e.pointerId] = button;
    if (held && !holdingOthers(held, e.pointerId)) {
      press(held, false, e.timeStamp);
    }
    if (button && !holdingOthers(button, e.pointerId)) {
      press(button, true, e.timeStamp);
    }
  }

  function lift(e) {
    if (e.pointerId in fingers) {
      move(e, null);
      delete fingers[e.pointerId];
    }
  }

  var pad = document.getElementById('pad');
  pad.addEventListener('pointerdown', function(e) {
    var button = buttonAt(e.clientX, e.clientY);
    if (!button) {
      return;
    }
    e.preventDefault();
    if (e.target.releasePointerCapture && e.target.hasPointerCapture(e.pointerId)) {
      e.target.releasePointerCapture(e.pointerId);  // so that a finger can slide across
    }
    move(e, button);
  });
  window.addEventListener('pointermove', function(e) {
    if (e.pointerId in fingers) {
      move(e, buttonAt(e.clientX, e.clientY));
    }
  });
  window.addEventListener('pointerup', lift);
  window.addEventListener('pointercancel', lift);
  // The buttons act on touch; a click (the keyboard's Enter on a focused button)
  // is not a second press.
  pad.addEventListener('click', function(e) {
    e.preventDefault();
  });
  pad.addEventListener('contextmenu', function(e) {
    e.preventDefault();
  });

  // On a touch screen from the start; elsewhere from the first touch, until a key or
  // a gamepad is used.
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
    showTouch(true);
  }
  window.addEventListener('pointerdown', function(e) {
    if (e.pointerType === 'touch') {
      showTouch(true);
    }
  }, true);
  window.addEventListener('touchstart', function() {
    showTouch(true);
  }, {capture: true, passive: true});

  // A tap on the picture at game over starts a new game, as the Enter key does.
  var screen = document.getElementById('screen');
  var tapPressed = false;
  screen.addEventListener('pointerdown', function(e) {
    if (body.classList.contains('phase-2') && page()) {
      e.preventDefault();
      tapPressed = true;
      page().touch('newGame', true, e.timeStamp);
    }
  });
  window.addEventListener('pointerup', function(e) {
    if (tapPressed) {
      tapPressed = false;
      page().touch('newGame', false, e.timeStamp);
    }
  });

  // ---------------------------------------------------------------- toggles
  // Sound, colour and black and white show what the game has on: pressed and marked.
  var toggles = {
    sound: document.querySelector('#pad button[data-key="31"].play'),
    colour: document.querySelector('#pad button[data-key="46"]'),
    mono: document.querySelector('#pad button[data-key="48"]'),
  };
  var toggleTimer = null;
  var kToggleMs = 200;

  function markToggle(b, on) {
    if (b.getAttribute('aria-pressed') !== String(on)) {
      b.setAttribute('aria-pressed', String(on));
    }
  }

  function readToggles() {
    if (!window.Module || !Module.calledRun || !Module._zader_page_toggles) {
      return;
    }
    var bits = Module._zader_page_toggles();
    markToggle(toggles.sound, (bits & 1) !== 0);
    markToggle(toggles.colour, (bits & 2) !== 0);
    markToggle(toggles.mono, (bits & 2) === 0);
  }

  // ---------------------------------------------------------------- offline
  // The worker (sw.js, written by the build) keeps every file of this build; the
  // page works without it. A new build's worker waits until this page asks it in.
  function offerReload(worker) {
    notify('A new version is ready.', [button('reload', 'Reload', function() {
      worker.postMessage('take over');
    })]);
  }

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    window.addEventListener('load', function() {
      var controlled = navigator.serviceWorker.controller !== null;
      navigator.serviceWorker.addEventListener('controllerchange', function() {
        if (controlled) {
          location.reload();  // the new version took over at the player's word
        }
        controlled = true;
      });
      navigator.serviceWorker.register('sw.js').then(function(registration) {
        if (registration.waiting && navigator.serviceWorker.controller) {
          offerReload(registration.waiting);
        }
        registration.addEventListener('updatefound', function() {
          var worker = registration.installing;
          worker.addEventListener('statechange', function() {
            if (worker.state === 'installed' && navigator.serviceWorker.controller) {
              offerReload(worker);
            }
          });
        });
      }).catch(function() {});
    });
  }

  // ---------------------------------------------------------------- the game's hooks
  window.Module = {
    print: write,
    printErr: write,
    stdin: function() { return null; },  // the graphics failure's Enter: at once
    toggleFullscreen: toggleFullscreen,
    onScreenOpened: function() {
      stage.classList.remove('text');
      stage.classList.add('running');
      showReplayBar();
      if (toggleTimer === null) {
        toggleTimer = setInterval(readToggles, kToggleMs);
      }
      readToggles();
    },
    onPhase: function(phase) {
      for (var i = 0; i < 4; ++i) {
        body.classList.toggle('phase-' + i, i === phase);
      }
    },
    onKeyboardUsed: function() {
      showTouch(false);
    },
    onPadUsed: function() {
      showTouch(false);
    },
    // A replay's end says so in words (showReplayEnd); an error still shows the text.
    onScreenClosed: function() {
      if (!playing()) {
        showText(output);
      }
    },
    // `stored`: the settings came from the browser's storage, and a run-time error
    // may be theirs: a button puts the default settings back, so that a player who
    // cannot edit the storage is never locked out.
    // `replay`: 0 after a session played, 1 after a replay ran to its end, 2 after one
    // stopped. What the program wrote stays in `output` (zaderTestOutput).
    onProgramEnded: function(code, stored, replay) {
      clearInterval(toggleTimer);
      toggleTimer = null;
      if (replay > 0 && code === 0) {
        showReplayEnd(replay === 2);
        return;
      }
      replayBar.hidden = true;
      var lines = output.slice();
      var buttons = [];
      if (code === 0) {
        lines.push('', 'Zader has ended.');
      } else if (stored) {
        buttons.push(button('reset-settings', 'Restore the default settings', function() {
          try {
            window.localStorage.removeItem(Module.zaderPage.storageKey('zaderdata'));
          } catch (e) {
            // nothing stored that could be removed
          }
          location.reload();
        }));
      }
      buttons.push(button('restart', 'Start again', function() {
        location.reload();
      }));
      showText(lines, buttons);
    },
    // The tests' read-only view of what the program wrote (a replay's dump among it).
    zaderTestOutput: function() {
      return output.slice();
    },
    onAbort: function(what) {
      showText(output.concat(['', 'Zader stopped: ' + what]));
    },
  };
})();
