#!/usr/bin/python3
"""The M/M/1 queue of bench/customers on SimPy 2 (classic Process / yield API), one process
per customer, written as a SimPy user would: the customer requests the server, holds for
its service and releases it. The random streams are the Orvek ones (numbered streams 1 and
3), so both programs serve the same customers at the same times.

Usage: customers_simpy.py [customers]   (default: 1,000,000)
Prints the results and the processor time of the whole program, as orvek-customers-bench does.
"""

import math
import sys
import time

from SimPy.Simulation import Process, Resource, Simulation, hold, release, request

MODULUS = 2**31
STREAM_JUMP = 8382103  # draws between two numbered streams


class ExponentialDistribution:
    """Multiplier 16807, the low 31 bits of the product, divided by 2^31 - 1."""

    def __init__(self, stream, mean):
        self.seed = pow(16807, stream * STREAM_JUMP, MODULUS)  # seed 1 jumped on
        self.mean = mean

    def sample(self):
        self.seed = (self.seed * 16807) & 0x7FFFFFFF
        return -self.mean * math.log(self.seed / 2147483647.0)


class Results:
    def __init__(self):
        self.served = 0
        self.waited = 0.0
        self.busy = 0.0


class Customer(Process):
    def serve(self, model):
        arrived = self.sim.now()
        yield request, self, model.server
        model.results.served += 1
        model.results.waited += self.sim.now() - arrived
        service = model.service.sample()
        model.results.busy += service
        yield hold, self, service
        yield release, self, model.server


class Source(Process):
    def run(self, model, customers):
        for _ in range(customers):
            yield hold, self, model.between.sample()
            customer = Customer(sim=self.sim)
            self.sim.activate(customer, customer.serve(model))


class Model:
    def __init__(self, customers):
        self.sim = Simulation()
        self.sim.initialize()
        self.server = Resource(capacity=1, name="Server", sim=self.sim)
        self.between = ExponentialDistribution(1, 1 / 0.9)
        self.service = ExponentialDistribution(3, 1.0)
        self.results = Results()
        source = Source(sim=self.sim)
        self.sim.activate(source, source.run(self, customers))

    def run(self):
        self.sim.simulate(until=1e300)  # until the last customer has left


def main():
    start = time.process_time()
    customers = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    model = Model(customers)
    model.run()
    results = model.results
    print("ending: SimPy 2")
    print("customers: %d" % customers)
    print("served: %d" % results.served)
    print("mean_wait: %.17g" % (results.waited / results.served))
    print("utilisation: %.17g" % (results.busy / model.sim.now()))
    print("clock: %.17g" % model.sim.now())
    print("processor_seconds: %.6f" % (time.process_time() - start))


if __name__ == "__main__":
    main()
