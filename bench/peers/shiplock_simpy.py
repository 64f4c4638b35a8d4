#!/usr/bin/python3
"""The ship-lock model on SimPy 2 (classic Process / yield hold API): the peer with which
halvo-batch is compared.

Ships of random length arrive on the left or right of a canal lock; a lock keeper takes
the ships of the lock's side into the lock as long as they fit, crosses, lets them out and
crosses back, and stands by while no ship waits anywhere. The random streams, the queue
statistics and the collection statistics are computed exactly as the Orvek library does,
so that with the same seeds and the same horizon both programs print the same summary.

Usage: shiplock_simpy.py [--until T] [--json] [--trace SHIPS]
"""

import argparse
import json
import math
import sys

from SimPy.Simulation import Process, Simulation, hold, passivate

NEVER = 1.7e307
LOCK_LENGTH = 60.0
SAIL_TIME = 2.0
CROSSING_TIME = 10.0

# Every resumption of a process counts as one activation, as the Orvek dispatcher counts
# them. Orvek's lock keeper stands by on the state list: going there, it is activated once
# more at the same clock in the pass that follows at once, and then after every event until
# a ship waits. Here the keeper passivates while no ship waits and the arriving ship
# reactivates it (as SimPy's own waituntil would, at the clock of the arrival, after the
# event that made the ship wait), so that extra pass is counted by hand (the final pass is
# the reactivation).
activations = 0


class Stream:
    """A seeded stream: multiplier 16807, the low 31 bits of the product, divided by 2^31 - 1."""

    def __init__(self, seed):
        self.seed = seed

    def next(self):
        self.seed = (self.seed * 16807) & 0x7FFFFFFF
        return self.seed / 2147483647.0


class ExponentialDistribution(Stream):
    def __init__(self, seed, mean):
        super().__init__(seed)
        self.mean = mean

    def sample(self):
        return -self.mean * math.log(self.next())


class UniformDistribution(Stream):
    def __init__(self, seed, lower, upper):
        super().__init__(seed)
        self.lower = lower
        self.upper = upper

    def sample(self):
        return (self.upper - self.lower) * self.next() + self.lower


class Ship:
    __slots__ = ("number", "name", "length", "side", "creation_time", "entry_time")

    def __init__(self, number, length, side, now):
        self.number = number
        self.name = "Ship" if number == 1 else "Ship%d" % number
        self.length = length
        self.side = side
        self.creation_time = now
        self.entry_time = 0.0  # when it entered the queue it is in


class Queue:
    """An ordered set of ships with the Orvek queue statistics: time-weighted average
    length, extreme lengths and the times the ships spent in it."""

    def __init__(self, name, now):
        self.name = name
        self.members = []
        self.length = 0
        self.last_change = now
        self.reset_statistics(now)

    def reset_statistics(self, now):
        self.avg_length = float(self.length)
        self.min_length = self.length
        self.max_length = self.length
        self.avg_waiting_time = 0.0
        self.min_waiting_time = NEVER
        self.max_waiting_time = 0.0
        self.direct_count = 0
        self.total_passed = 0
        self.statistics_start = now

    def update_average_length(self, now):
        if now != self.statistics_start:
            self.avg_length = ((now - self.last_change) * self.length +
                               (self.last_change - self.statistics_start) * self.avg_length) / (
                                   now - self.statistics_start)
        self.last_change = now

    def add_to_tail(self, ship, now):
        self.update_average_length(now)
        ship.entry_time = now
        self.length += 1
        self.members.append(ship)
        if self.length > self.max_length:
            self.max_length = self.length

    def remove_at(self, index, now):
        ship = self.members[index]
        self.update_average_length(now)
        waited = now - ship.entry_time
        total = self.total_passed * self.avg_waiting_time + waited
        if waited < self.min_waiting_time:
            self.min_waiting_time = waited
        if waited > self.max_waiting_time:
            self.max_waiting_time = waited
        self.total_passed += 1
        self.avg_waiting_time = total / self.total_passed
        if now == ship.entry_time:
            self.direct_count += 1
        del self.members[index]
        self.length -= 1
        if self.length < self.min_length:
            self.min_length = self.length
        return ship

    def summary(self):
        return {"name": self.name, "length": self.length, "avg_length": self.avg_length,
                "max_length": self.max_length, "total_passed": self.total_passed,
                "direct": self.direct_count, "avg_wait": self.avg_waiting_time,
                "max_wait": self.max_waiting_time}


class Collection:
    """Running statistics and the estimate of a quantile from 200 classes laid out at the
    100th observation (the first 100 observations are kept for that, no more)."""

    CLASSES = 200

    def __init__(self, title):
        self.title = title
        self.observations = []
        self.sum_y = 0.0
        self.sum_squares_y = 0.0
        self.count = 0
        self.smallest_y = NEVER
        self.largest_y = -NEVER
        self.quantile_classes = [0] * (self.CLASSES + 1)  # numbered 1 to 200
        self.quantile_width = -1.0
        self.quantile_origin = 0.0

    def quantile_class(self, y):
        if self.quantile_width == 0:
            return 1
        k = int((y - self.quantile_origin) / self.quantile_width) + 1
        return min(max(k, 1), self.CLASSES)

    def collect(self, x, y):
        if self.count < 100:  # only the values that lay the classes out are needed, as in halvo-batch
            self.observations.append((x, y))
        self.sum_y += y
        self.sum_squares_y += y * y
        self.count += 1
        if y < self.smallest_y:
            self.smallest_y = y
        if y > self.largest_y:
            self.largest_y = y
        if self.count == 100 and self.quantile_width == -1:
            self.quantile_width = (self.largest_y - self.smallest_y) / 100
            self.quantile_origin = self.smallest_y - 50 * self.quantile_width
            for _, value in self.observations:
                self.quantile_classes[self.quantile_class(value)] += 1
        elif self.count > 100:
            self.quantile_classes[self.quantile_class(y)] += 1

    def mean(self):
        return self.sum_y / self.count if self.count else 0.0

    def standard_deviation(self):
        n = self.count
        if n <= 1:
            return 0.0
        variance = (self.sum_squares_y - self.sum_y * self.sum_y / n) / (n - 1)
        return math.sqrt(variance) if variance > 0 else 0.0

    def quantile(self, percent):
        n = self.count
        if n < 100:
            return 0.0
        a = n * percent / 100
        b = int(a)
        remaining = n
        k = self.CLASSES + 1
        while b < remaining:
            k -= 1
            remaining -= self.quantile_classes[k]
        return self.quantile_origin + self.quantile_width * ((k - 1) + (a - b))

    def summary(self):
        return {"title": self.title, "count": self.count, "mean": self.mean(),
                "std": self.standard_deviation(), "q95": self.quantile(95), "max": self.largest_y}


class Model:
    def __init__(self, trace_ships):
        self.sim = Simulation()
        now = self.sim.now()
        self.lock = Queue("Lock", now)
        self.arrivals = [Queue("LeftArrivals", now), Queue("RightArrivals", now)]
        self.keeper_side = 0
        self.keeper_stands_by = False  # passive until a ship arrives
        self.collections = [Collection("Waitingtime ships arriving left"),
                            Collection("Waitingtime ships arriving right"),
                            Collection("Passing time")]
        self.trace_ships = trace_ships
        self.generator = Generator(self)
        self.keeper = LockKeeper(self)
        self.sim.activate(self.generator, self.generator.run())
        self.sim.activate(self.keeper, self.keeper.run())

    def trace(self, ship, text):
        if ship.number <= self.trace_ships:
            print("%10.2f %s %s" % (self.sim.now(), ship.name, text))

    def run(self, until):
        # Orvek activates only notices before the stop time; SimPy's simulate runs up to and
        # including `until`, so it stops one representable time earlier.
        self.sim.simulate(until=math.nextafter(until, -math.inf))

    def summary(self, until):
        return {"clock": until, "activations": activations,
                "queues": [q.summary() for q in (self.lock, *self.arrivals)],
                "collections": [c.summary() for c in self.collections]}


class Generator(Process):
    def __init__(self, model):
        super().__init__("Generator", sim=model.sim)
        self.model = model
        self.inter_arrival = ExponentialDistribution(520623, 20.0)
        self.ship_length = UniformDistribution(31659442, 15.0, 30.0)

    def run(self):
        global activations
        activations += 1
        model = self.model
        sim = self.sim
        sides = Stream(20746501)
        created = 0
        while True:
            length = self.ship_length.sample()
            side = 0 if sides.next() < 0.5 else 1
            created += 1
            ship = Ship(created, length, side, sim.now())
            model.arrivals[side].add_to_tail(ship, sim.now())
            model.trace(ship, "created on the %s, length %.2f" % (("left", "right")[side], length))
            if model.keeper_stands_by:
                model.keeper_stands_by = False
                sim.reactivate(model.keeper)
            yield hold, self, self.inter_arrival.sample()
            activations += 1


class LockKeeper(Process):
    def __init__(self, model):
        super().__init__("LockKeeper", sim=model.sim)
        self.model = model

    def run(self):
        global activations
        activations += 1
        model = self.model
        sim = self.sim
        arrivals = model.arrivals
        lock = model.lock
        collections = model.collections
        while True:
            if arrivals[0].length == 0 and arrivals[1].length == 0:
                activations += 1  # the pass right after going into standby
                model.keeper_stands_by = True
                yield passivate, self
                activations += 1
            if arrivals[model.keeper_side].length == 0:
                yield hold, self, CROSSING_TIME  # the lock crosses empty
                activations += 1
                model.keeper_side = 1 - model.keeper_side

            side = model.keeper_side
            queue = arrivals[side]
            room = LOCK_LENGTH
            index = 0
            while index < queue.length and room > 0:
                ship = queue.members[index]
                has_successor = index + 1 < queue.length  # taken before the ship leaves
                if ship.length <= room:
                    room -= ship.length
                    now = sim.now()
                    collections[side].collect(now, now - ship.entry_time)
                    model.trace(ship, "taken in, waiting time %.2f" % (now - ship.entry_time))
                    queue.remove_at(index, now)
                    yield hold, self, SAIL_TIME
                    activations += 1
                    lock.add_to_tail(ship, sim.now())
                    if not has_successor:
                        break
                else:
                    if not has_successor:
                        break
                    index += 1

            yield hold, self, CROSSING_TIME
            activations += 1
            model.keeper_side = 1 - model.keeper_side

            while lock.length > 0:
                ship = lock.remove_at(0, sim.now())
                yield hold, self, SAIL_TIME
                activations += 1
                now = sim.now()
                collections[2].collect(now, now - ship.creation_time)
                model.trace(ship, "leaves, passing time %.2f" % (now - ship.creation_time))


def main():
    parser = argparse.ArgumentParser(description="The ship-lock model on SimPy 2.")
    parser.add_argument("--until", type=float, default=1000.0, help="stop time (default 1000)")
    parser.add_argument("--json", action="store_true", help="print the summary as JSON")
    parser.add_argument("--trace", type=int, default=0, metavar="SHIPS",
                        help="trace what happens to the first SHIPS ships")
    options = parser.parse_args()
    if not options.until > 0:
        parser.error("--until must be above 0")

    model = Model(options.trace)
    model.run(options.until)
    summary = model.summary(options.until)
    if options.json:
        json.dump(summary, sys.stdout)
        print()
        return
    print("clock %.2f, %d activations" % (summary["clock"], summary["activations"]))
    for q in summary["queues"]:
        print("queue %(name)s: length %(length)d, avg length %(avg_length).4f, max length %(max_length)d, "
              "passed %(total_passed)d, direct %(direct)d, avg wait %(avg_wait).4f, max wait %(max_wait).4f" % q)
    for c in summary["collections"]:
        print("%(title)s: count %(count)d, mean %(mean).4f, std %(std).4f, 95%% %(q95).4f, max %(max).4f" % c)


if __name__ == "__main__":
    main()
