"""The @figure line of bench/run's closing table, as bench/figure.hpp writes it:

  @figure|<what>|<unit>|<ours>|<reference>|<reference value>|<ratio>|<target>

<ours>, <reference value> and <ratio> are "min/median/max" (the ratio's over
the rounds' own ratios); fields without a value are "-"."""
import statistics


def spread(values):
    """min, median, max."""
    return min(values), statistics.median(values), max(values)


def spread_text(values):
    if not values:
        return "-"
    return "/".join(f"{v:.4g}" for v in spread(values))


def ratios(ours, reference):
    return [o / r for o, r in zip(ours, reference)]


def figure_line(what, unit, ours, reference=None, reference_values=(), round_ratios=(),
                target=None):
    return (f"@figure|{what}|{unit}|{spread_text(ours)}|{reference or '-'}|"
            f"{spread_text(reference_values)}|{spread_text(round_ratios)}|"
            f"{'-' if target is None else f'{target:.4g}'}")


def parse(line):
    """(what, unit, ours, reference, reference values, ratio, target) of a line;
    spreads as (min, median, max) tuples or None, target a float or None."""
    what, unit, ours, ref_name, ref, ratio, target = line.rstrip("\n").split("|")[1:8]

    def triple(text):
        return None if text == "-" else tuple(float(v) for v in text.split("/"))

    return (what, unit, triple(ours), None if ref_name == "-" else ref_name, triple(ref),
            triple(ratio), None if target == "-" else float(target))

