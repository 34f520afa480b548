#pragma once

#include <QSemaphore>

#include <atomic>
#include <functional>
#include <memory>

// Holds a worker at a pace hook (the viewer's index, the printer's pages)
// until released: a slow reader or printer. setPace is the hook's setter;
// the worker is held at the hook's holdAt-th call (the first by default);
// the hook is cleared and the worker released when this goes.
class HeldThread {
public:
    using SetPace = void (*)(std::function<void()>);

    explicit HeldThread(SetPace setPace, int holdAt = 1)
        : m_setPace(setPace)
    {
        m_setPace([gate = m_gate, holdAt] {
            if (++gate->calls < holdAt)
                return;
            gate->reached.release();
            gate->open.acquire();
            gate->open.release();
        });
    }
    ~HeldThread()
    {
        release();
        m_setPace({});
    }
    HeldThread(const HeldThread&) = delete;
    HeldThread& operator=(const HeldThread&) = delete;

    // Whether the worker has come to the hook.
    bool reached() const { return m_gate->reached.available() > 0; }
    void release() { m_gate->open.release(); }

private:
    struct Gate {
        QSemaphore reached;
        QSemaphore open;
        std::atomic<int> calls = 0;
    };
    SetPace m_setPace;
    std::shared_ptr<Gate> m_gate = std::make_shared<Gate>();
};
