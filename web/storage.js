// The player's profile in the browser's lasting storage. The game keeps its stores (stored
// preferences, the event store) under /profile; the page mounts that folder on IndexedDB,
// reads it back before the game starts, and copies it out after every commit the game reports
// (Module.tdStorage.committed). Where the browser refuses the storage (private browsing, a
// blocked site) or it is full, the game plays on from memory and the page says once that the
// progress will not be kept.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/profile';
  var storage = Module.tdStorage = {
    usable: true,    // false once the browser refused the storage: nothing is copied any more
    said: false,     // the "not kept" notice was shown
    busy: false,     // a copy is on its way to IndexedDB
    again: false,    // a commit came while it was: copy once more when it lands
    copies: 0,       // copies that landed
    failures: 0,
    committed: function () {}
  };
  function reason(err) { return err && err.name ? err.name : err; }
  function notKept(why) {
    storage.failures++;
    if (storage.said) return;
    storage.said = true;
    console.warn('web: progress will not be kept: the browser refuses to store it (' + why + ')');
    if (Module.tdNotice)
      Module.tdNotice('Your progress will not be kept in this browser: it refuses to store it ' +
                      '(private browsing, or its storage is full).');
  }
  function copyOut() {
    if (!storage.usable) return;
    if (storage.busy) { storage.again = true; return; }
    storage.busy = true;
    FS.syncfs(false, function (err) {
      storage.busy = false;
      if (err) notKept(reason(err));
      else storage.copies++;
      if (storage.again) { storage.again = false; copyOut(); }
    });
  }
  FS.mkdir(dir);
  try {
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    storage.usable = false;
    notKept(reason(e));
    return;
  }
  storage.committed = copyOut;
  addRunDependency('td-profile');
  try {
    FS.syncfs(true, function (err) {
      if (err) { storage.usable = false; notKept(reason(err)); }
      removeRunDependency('td-profile');
    });
  } catch (e) {
    storage.usable = false;
    notKept(reason(e));
    removeRunDependency('td-profile');
  }
});
