// The page around the game: the full-screen button and Alt+Enter, and the "text
// screen" that shows what the program wrote (a graphics failure, a run-time error,
// the end of the program) instead of the canvas. The game itself is zader.js.
'use strict';

(function() {
  var stage = document.getElementById('stage');
  var text = document.getElementById('text');
  var output = [];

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

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function() {});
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

  window.Module = {
    print: write,
    printErr: write,
    stdin: function() { return null; },  // the graphics failure's Enter: at once
    toggleFullscreen: toggleFullscreen,
    onScreenOpened: function() {
      stage.classList.remove('text');
    },
    onScreenClosed: function() {
      showText(output);
    },
    // `stored`: the settings came from the browser's storage, and a run-time error
    // may be theirs: a button puts the default settings back, so that a player who
    // cannot edit the storage is never locked out.
    onProgramEnded: function(code, stored) {
      var lines = output.slice();
      var buttons = [];
      if (code === 0) {
        lines.push('', 'Zader has ended.');
      } else if (stored) {
        buttons.push(button('reset-settings', 'Restore the default settings', function() {
          try {
            window.localStorage.removeItem('zader.zaderdata');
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
    onAbort: function(what) {
      showText(output.concat(['', 'Zader stopped: ' + what]));
    },
  };
})();
