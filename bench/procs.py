"""What the benchmarks read of running processes from /proc: a process with
everything it started, their memory (PSS and USS) and CPU time."""
import os

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    with open("/proc/%d/stat" % pid) as f:
        # The name in parentheses may hold spaces; what follows it does not.
        return f.read().rsplit(")", 1)[1].split()


def process_tree(root_pid):
    """`root_pid` and every living descendant of it."""
    parents = {}
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                parents[int(name)] = int(_stat_fields(int(name))[1])
            except OSError:
                pass
    tree = {root_pid}
    changed = True
    while changed:
        changed = False
        for pid, ppid in parents.items():
            if ppid in tree and pid not in tree:
                tree.add(pid)
                changed = True
    return tree


def command_name(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return ""


def _memory_kb(pid):
    pss = uss = 0
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key == "Pss":
                    pss += int(rest.split()[0])
                elif key in ("Private_Clean", "Private_Dirty"):
                    uss += int(rest.split()[0])
    except OSError:
        pass
    return pss, uss


def memory_mib(root_pid):
    """{"pss": ..., "uss": ..., "by_process": {name: {"pss", "uss"}}} in MiB,
    summed over the tree. USS is the private memory (what would be freed if
    the tree ended); PSS adds each process's share of what it maps together
    with others, so it moves with whatever else the machine runs."""
    out = {"pss": 0.0, "uss": 0.0, "by_process": {}}
    for pid in sorted(process_tree(root_pid)):
        pss, uss = (v / 1024.0 for v in _memory_kb(pid))
        out["pss"] += pss
        out["uss"] += uss
        one = out["by_process"].setdefault(command_name(pid), {"pss": 0.0, "uss": 0.0})
        one["pss"] += pss
        one["uss"] += uss
    return out


def cpu_seconds(pid):
    """User + system CPU time of one process so far (its threads included)."""
    try:
        fields = _stat_fields(pid)
    except OSError:
        return 0.0
    # utime and stime are fields 14 and 15 of stat; fields[0] is field 3.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def cpu_by_process(root_pid):
    """{pid: (command name, CPU seconds)} for the tree."""
    return {pid: (command_name(pid), cpu_seconds(pid)) for pid in process_tree(root_pid)}
