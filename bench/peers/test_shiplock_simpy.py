#!/usr/bin/python3
"""Checks of the SimPy ship-lock peer: its streams, statistics and the course of a run
must be the Orvek ones, or comparing it with halvo-batch means nothing.

Run: python3 -m unittest discover -s bench/peers -p 'test_*.py'   (with the Debian python3)
"""

import contextlib
import io
import unittest

import shiplock_simpy as peer


class StreamTest(unittest.TestCase):
    def test_draws_of_the_model_streams(self):
        cases = [  # seed, expected variates, decimals given
            (520623, [0.0745878, 0.5978446, 0.9736949], 7),
            (20746501, [0.3698, 0.8520], 4),  # the side stream: left, then right
        ]
        for seed, expected, places in cases:
            stream = peer.Stream(seed)
            self.assertEqual([round(stream.next(), places) for _ in expected], expected)
        stream = peer.Stream(520623)
        stream.next()
        self.assertEqual(stream.seed, 520623 * 16807 % 2**31)
        # A negative seed draws as its residue modulo 2^31.
        self.assertEqual(peer.Stream(-1).next(), peer.Stream(2147483647).next())

    def test_distribution_samples(self):
        self.assertAlmostEqual(peer.UniformDistribution(31659442, 15.0, 30.0).sample(), 26.677, places=3)
        self.assertAlmostEqual(peer.ExponentialDistribution(520623, 20.0).sample(), 51.92, places=2)


class QueueStatisticsTest(unittest.TestCase):
    def test_length_average_and_waiting_times(self):
        queue = peer.Queue("Q", 0.0)
        first, second = peer.Ship(101, 20.0, 0, 0.0), peer.Ship(102, 20.0, 0, 0.0)
        queue.add_to_tail(first, 0.0)
        queue.add_to_tail(second, 10.0)
        queue.remove_at(0, 20.0)
        queue.remove_at(0, 20.0)
        s = queue.summary()
        self.assertEqual((s["length"], s["max_length"], queue.min_length, s["total_passed"], s["direct"]),
                         (0, 2, 0, 2, 0))
        self.assertAlmostEqual(s["avg_length"], 1.5)
        self.assertAlmostEqual(s["avg_wait"], 15.0)
        self.assertEqual((s["max_wait"], queue.min_waiting_time), (20.0, 10.0))

    def test_departure_at_the_entry_time_is_direct(self):
        queue = peer.Queue("Q", 0.0)
        queue.add_to_tail(peer.Ship(101, 20.0, 0, 5.0), 5.0)
        queue.remove_at(0, 5.0)
        self.assertEqual((queue.direct_count, queue.total_passed, queue.min_waiting_time), (1, 1, 0.0))


class CollectionTest(unittest.TestCase):
    def collection_of(self, values):
        collection = peer.Collection("C")
        for value in values:
            collection.collect(0.0, value)
        return collection

    def test_quantile_from_classes(self):
        # The first 100 values span 0 to 100: classes of width 1 from -50, value v in class v + 51.
        values = list(range(99)) + [100]
        collection = self.collection_of(values)
        self.assertEqual(collection.quantile(95), 95.0)  # the 96th smallest value
        self.assertEqual(collection.quantile(95.5), 95.5)
        collection.collect(0.0, 1000.0)  # beyond the classes: counts in class 200
        self.assertAlmostEqual(collection.quantile(95), 95.95)

    def test_quantile_needs_100_values(self):
        self.assertEqual(self.collection_of([3.0] * 99).quantile(95), 0.0)
        self.assertEqual(self.collection_of([3.0] * 100).quantile(95), 3.0)  # width 0: all in class 1

    def test_mean_and_standard_deviation(self):
        cases = [([], 0.0, 0.0), ([4.0], 4.0, 0.0), ([2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0], 5.0, 2.138089935)]
        for values, mean, std in cases:
            collection = self.collection_of(values)
            self.assertAlmostEqual(collection.mean(), mean)
            self.assertAlmostEqual(collection.standard_deviation(), std, places=8)
        # Equal values whose variance term rounds below 0.
        self.assertEqual(self.collection_of([0.7] * 5).standard_deviation(), 0.0)


class RunTest(unittest.TestCase):
    def run_model(self, until, trace=0, left_ships=()):
        peer.activations = 0
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            model = peer.Model(trace)
            for number, length in enumerate(left_ships, start=1001):
                model.arrivals[0].add_to_tail(peer.Ship(number, length, 0, 0.0), 0.0)
            model.run(until)
        return model, output.getvalue().splitlines()

    def test_first_five_ships(self):
        _, lines = self.run_model(100.0, trace=5)
        self.assertEqual([line.split(None, 1) for line in lines], [
            ["0.00", "Ship created on the left, length 26.68"],
            ["0.00", "Ship taken in, waiting time 0.00"],
            ["14.00", "Ship leaves, passing time 14.00"],
            ["51.92", "Ship2 created on the right, length 29.59"],
            ["51.92", "Ship2 taken in, waiting time 0.00"],
            ["62.20", "Ship3 created on the left, length 19.21"],
            ["62.74", "Ship4 created on the right, length 23.68"],
            ["65.07", "Ship5 created on the right, length 21.42"],
            ["65.92", "Ship2 leaves, passing time 14.00"],
            ["65.92", "Ship3 taken in, waiting time 3.71"],
            ["79.92", "Ship3 leaves, passing time 17.71"],
            ["79.92", "Ship4 taken in, waiting time 17.18"],
            ["81.92", "Ship5 taken in, waiting time 16.84"],
            ["95.92", "Ship4 leaves, passing time 33.18"],
            ["97.92", "Ship5 leaves, passing time 32.84"],
        ])

    def test_stop_time_and_activations(self):
        # Counted by hand from the dispatcher's rules: up to 14 the generator starts, the keeper
        # starts and resumes at 2 and 12; the event at the stop time itself is not activated.
        # At 14 the first ship leaves and the keeper stands by (one more pass at once).
        cases = [(14.0, 4, 0), (14.5, 6, 1), (100.0, 24, 5)]
        for until, activations, passed in cases:
            model, _ = self.run_model(until)
            summary = model.summary(until)
            self.assertEqual((summary["clock"], summary["activations"], summary["collections"][2]["count"]),
                             (until, activations, passed), until)

    def test_filling_the_lock(self):
        # The generator's first ship (26.68) queues behind the given ones.
        cases = [
            ([30.0, 30.0, 15.0], [30.0, 30.0]),  # full to 0: the walk stops
            ([30.0, 25.0, 20.0, 5.0], [30.0, 25.0, 5.0]),  # 20 passed over, 5 still fits
        ]
        for given, taken in cases:
            model, _ = self.run_model(2.0 * len(taken) + 1.0, left_ships=given)
            self.assertEqual([ship.length for ship in model.lock.members], taken)


if __name__ == "__main__":
    unittest.main()
