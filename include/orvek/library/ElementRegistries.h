#pragma once
// The library's registries of elements and queues: the registry of element names, the ring
// of all model queues with their count, and the library's own queues AllElements (named
// "Elements", every element from its creation to its destruction) and Claimers. Program
// start-up calls ElementRegistriesStartUp after the kernel's start-up; elements and queues
// exist only between it and ElementRegistriesShutDown.

#include <orvek/library/QueueLinks.h>

#include <cstdint>
#include <functional>
#include <string>

namespace orvek {

class OrvekQueue;

// Empties the registry of element names, creates the empty ring of queues (QueueCount 0)
// and the library queues "Elements" and "Claimers", which are neither traced, counted nor
// listed. A second call shuts the registries down first.
void ElementRegistriesStartUp();
// Releases the library queues (their members leave them without being counted) and the
// ring; model queues that still exist are taken out of it. Elements and queues that still
// exist may be destroyed afterwards; new ones may not be made. A program that ends without
// it keeps the registries to its very end, so its static elements and queues can still go.
void ElementRegistriesShutDown();
bool ElementRegistriesStarted();

// The ring of all model queues in creation order; its sentinel's Queue() is nullptr.
const TQueueLink& QueueRing();
// Model queues created and not yet destroyed (shown as "Queues: " in the status bar).
std::int32_t QueueCount();
OrvekQueue& AllElements();
// Entering it sets an element's Claiming flag; leaving it clears the flag.
OrvekQueue& Claimers();

// Where the status bar's counts go: "Elements: " and "Queues: " followed by the number.
// The sink shows the text only while its window is visible. Both run on the dispatcher's
// stack; an empty function removes the sink.
void SetElementCountSink(std::function<void(const std::string&)> sink);
void SetQueueCountSink(std::function<void(const std::string&)> sink);

} // namespace orvek
