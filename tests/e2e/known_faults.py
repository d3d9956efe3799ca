"""Cases that cannot hold yet on a desktop layer, each with its reason, in one place: a case
listed here that holds after all fails its run (an unexpected success, or "holds now"), so
that the fix that made it hold takes it out. A layer is E2E_BACKEND's value (x11 for the
plain X server); a pattern of "*" stands for every layer but x11.

FAULTS maps (layer pattern, case) to the reason. A case is a test method, named
"Class.test_name" (marked as an expected failure on that layer), or a row of the text drag
table of test_oletextdrag.PeersTest, named "CASE, KEYS"."""

import fnmatch

FAULTS = {
}


def reason(layer, case):
    """Why a case cannot hold yet on a layer, or None where it should."""
    for (pattern, name), why in FAULTS.items():
        if name == case and (fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer != "x11")):
            return why
    return None


def mark(module_globals, layer):
    """Marks the test methods listed for this layer as expected failures, saying why."""
    import unittest
    for (pattern, name), why in FAULTS.items():
        if "." not in name or "," in name or not (fnmatch.fnmatch(layer, pattern) and (pattern != "*" or layer != "x11")):
            continue
        cls, method = name.split(".", 1)
        test_class = module_globals.get(cls)
        if test_class is None or not hasattr(test_class, method):
            continue
        print(f"expected to fail on {layer}: {name}: {why}", flush=True)
        setattr(test_class, method, unittest.expectedFailure(getattr(test_class, method)))
