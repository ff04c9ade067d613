// Drag regions. A plain left press on a drag region moves the window and is
// kept from the page's own listeners; a plain double click on one toggles
// maximised size when the second click is released without the pointer having
// moved since the second press.
//
// Whether the pressed element is in a region is decided walking up from it,
// reading data-shell-drag-region:
//   "" or "true"  the element itself is a region (not its descendants)
//   "deep"        the element and its whole subtree are a region
//   "false"       no region here, whatever the ancestors say
// A clickable element without the attribute also ends the walk with no region.
(function () {
  var ATTRIBUTE = "data-shell-drag-region";
  var CLICKABLE_TAGS = ["a", "button", "input", "select", "textarea", "label", "summary"];
  var CLICKABLE_ROLES = ["button", "link", "menuitem", "tab", "checkbox", "radio", "switch", "option"];

  function isClickable(el) {
    if (CLICKABLE_TAGS.indexOf(el.localName) !== -1) {
      return true;
    }
    var editable = el.getAttribute("contenteditable");
    if (editable !== null && editable.trim().toLowerCase() !== "false") {
      return true;
    }
    var tabindex = el.getAttribute("tabindex");
    if (tabindex !== null && tabindex.trim() !== "-1") {
      return true;
    }
    var role = el.getAttribute("role");
    if (role !== null) {
      var roles = role.trim().toLowerCase().split(/\s+/);
      for (var i = 0; i < roles.length; i++) {
        if (CLICKABLE_ROLES.indexOf(roles[i]) !== -1) {
          return true;
        }
      }
    }
    return false;
  }

  function isDragRegion(target) {
    for (var el = target; el && el.nodeType === Node.ELEMENT_NODE; el = el.parentElement) {
      var value = el.getAttribute(ATTRIBUTE);
      if (value === null) {
        if (isClickable(el)) {
          return false;
        }
        continue;
      }
      value = value.trim().toLowerCase();
      if (value === "false") {
        return false;
      }
      if (value === "deep") {
        return true;
      }
      if ((value === "" || value === "true") && el === target) {
        return true;
      }
    }
    return false;
  }

  function isPlainClick(event) {
    return (
      event.button === 0 &&
      (event.detail === 1 || event.detail === 2) &&
      !event.ctrlKey &&
      !event.altKey &&
      !event.shiftKey &&
      !event.metaKey
    );
  }

  function call(cmd) {
    // Refusals (the remote dashboard gets them) leave the page as it is.
    window.__SHELL_INTERNALS__.invoke(cmd).catch(function () {});
  }

  // Where the second press of a double click on a region happened; cleared
  // as soon as the pointer moves.
  var secondPress = null;

  window.addEventListener(
    "mousedown",
    function (event) {
      secondPress = null;
      var target = event.target;
      if (!target || target.nodeType !== Node.ELEMENT_NODE) {
        target = target ? target.parentElement : null;
      }
      if (!isPlainClick(event) || !target || !isDragRegion(target)) {
        return;
      }
      event.stopImmediatePropagation();
      if (event.detail === 2) {
        secondPress = { x: event.screenX, y: event.screenY };
      } else {
        call("plugin:window|start_dragging");
      }
    },
    true
  );

  window.addEventListener(
    "mousemove",
    function (event) {
      if (secondPress && (event.screenX !== secondPress.x || event.screenY !== secondPress.y)) {
        secondPress = null;
      }
    },
    true
  );

  window.addEventListener(
    "mouseup",
    function (event) {
      var press = secondPress;
      secondPress = null;
      if (
        press &&
        isPlainClick(event) &&
        event.detail === 2 &&
        event.screenX === press.x &&
        event.screenY === press.y
      ) {
        call("plugin:window|internal_toggle_maximize");
      }
    },
    true
  );
})();
