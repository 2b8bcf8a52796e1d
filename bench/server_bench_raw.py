"""The raw lines of bench/server_bench.sh, read by its summaries."""


def records(path):
    """The key=value fields of each raw line; a key keeps its first value (the script's own fields
    come first)."""
    with open(path) as lines:
        for line in lines:
            kv = {}
            for token in line.split():
                if "=" in token:
                    key, value = token.split("=", 1)
                    kv.setdefault(key, value)
            yield kv
