// Many servers waiting for work, few of them busy: jobs arrive at rate 1 and take 100 time
// units of service on average, so about 100 of the servers are busy and the rest idle. Three
// ways for an idle server to wait: a StandBy loop on the job queue (activated after every
// time event), Passivate until the arriving job resumes it, and jobs that claim a unit of
// an OrvekResource. Prints the wall time, the activations and the mean wait of each.
//
// Usage: orvek-idle-servers-bench [servers] [jobs]     (defaults 2000 and 20000)

#include <orvek/kernel/Dispatcher.h>
#include <orvek/kernel/Kernel.h>
#include <orvek/kernel/Statements.h>
#include <orvek/library/ElementRegistries.h>
#include <orvek/library/HeadlessProgram.h>
#include <orvek/library/OrvekElement.h>
#include <orvek/library/OrvekQueue.h>
#include <orvek/library/OrvekResource.h>
#include <orvek/library/Random.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace orvek;

namespace {

enum class Way { StandBy, Passivate, Resource };

struct Model {
    Model(Way way, long jobs) : way(way), jobsLeft(jobs) {}
    Way way;
    long jobsLeft;
    TExponentialDistribution interarrival{NumberedStreamSeed(1), 1.0};
    TExponentialDistribution service{NumberedStreamSeed(2), 100.0};
    std::unique_ptr<OrvekQueue> jobs;       // StandBy, Passivate: jobs waiting for a server
    std::unique_ptr<OrvekQueue> idle;       // Passivate: servers waiting for a job
    std::unique_ptr<OrvekResource> servers; // Resource
    double waitSum = 0;
    long served = 0;
};

class Job : public OrvekElement {
public:
    explicit Job(Model& model) : OrvekElement("Job", &Job::Process), model_(model) {}
    void Process() override {
        // Only the resource's jobs run a process: elsewhere a server takes them.
        const double arrival = Now();
        model_.servers->Acquire();
        model_.waitSum += Now() - arrival;
        ++model_.served;
        Hold(model_.service.Sample());
        model_.servers->Release();
        FinishAndDestroy();
    }

private:
    Model& model_;
};

class Server : public OrvekElement {
public:
    explicit Server(Model& model) : OrvekElement("Server", &Server::Process), model_(model) {}
    void Process() override {
        for (;;) {
            if (model_.way == Way::StandBy) {
                while (model_.jobs->Length() == 0)
                    StandBy();
            } else {
                while (model_.jobs->Length() == 0) {
                    EnterQueue(*model_.idle);
                    Passivate();
                }
            }
            OrvekElement* job = model_.jobs->FirstElement();
            model_.waitSum += Now() - job->QueueTime(*model_.jobs);
            ++model_.served;
            job->LeaveQueue(*model_.jobs);
            delete job;
            Hold(model_.service.Sample());
        }
    }

private:
    Model& model_;
};

class Generator : public OrvekElement {
public:
    explicit Generator(Model& model) : OrvekElement("Generator", &Generator::Process), model_(model) {}
    void Process() override {
        while (model_.jobsLeft-- > 0) {
            Hold(model_.interarrival.Sample());
            auto* job = new Job(model_);
            if (model_.way == Way::Resource) {
                job->Start(Now());
                continue;
            }
            job->EnterQueue(*model_.jobs);
            if (model_.way == Way::Passivate && model_.idle->Length() > 0) {
                OrvekElement* server = model_.idle->FirstElement();
                server->LeaveQueue(*model_.idle);
                server->Resume(Now());
            }
        }
    }

private:
    Model& model_;
};

void Run(Way way, const char* name, int serverCount, long jobCount) {
    HeadlessProgram program;
    Model model(way, jobCount);
    std::vector<std::unique_ptr<Server>> serverElements;
    if (way == Way::Resource) {
        model.servers = std::make_unique<OrvekResource>("Servers", serverCount);
    } else {
        model.jobs = std::make_unique<OrvekQueue>("Jobs");
        model.idle = std::make_unique<OrvekQueue>("Idle");
        for (int i = 0; i < serverCount; ++i) {
            serverElements.push_back(std::make_unique<Server>(model));
            serverElements.back()->Start(0);
        }
    }
    Generator generator(model);
    generator.Start(0);
    const auto start = std::chrono::steady_clock::now();
    RunSimulation();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-10s %8d servers %8ld jobs  %8.3f s  %12llu activations  mean wait %.4f  clock %.1f\n",
                name, serverCount, model.served, seconds, static_cast<unsigned long long>(ActivationCount()),
                model.served ? model.waitSum / model.served : 0.0, Now());
    // Jobs still waiting or in service go before their servers and queues.
    std::vector<OrvekElement*> left;
    for (const TNode* node = AllElements().Head().Next(); node != &AllElements().Head(); node = node->Next())
        if (dynamic_cast<Job*>(node->Element())) left.push_back(node->Element());
    for (OrvekElement* job : left)
        delete job;
    for (auto& server : serverElements)
        if (server->Status != esData) server->Stop();
}

} // namespace

int main(int argc, char** argv) {
    const int servers = argc > 1 ? std::atoi(argv[1]) : 2000;
    const long jobs = argc > 2 ? std::atol(argv[2]) : 20000;
    if (servers < 1 || jobs < 1) {
        std::fprintf(stderr, "usage: orvek-idle-servers-bench [servers] [jobs]\n");
        return 2;
    }
    Run(Way::Passivate, "Passivate", servers, jobs);
    Run(Way::Resource, "Resource", servers, jobs);
    Run(Way::StandBy, "StandBy", servers, jobs);
    return 0;
}
