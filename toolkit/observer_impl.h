// Notice lists: an observer holds receivers and hands each broadcast to all of them, in
// the order they were added. A receiver's Receive returns false to stop the broadcast.
// User-interface thread only.
#pragma once

#include <algorithm>
#include <vector>

namespace DuiLib {

template <class ReturnT, class ParamT>
class ReceiverImplBase {
public:
    virtual ~ReceiverImplBase() = default;
    virtual ReturnT Receive(ParamT param) = 0;
};

template <class ReturnT, class ParamT>
class ObserverImpl {
public:
    using Receiver = ReceiverImplBase<ReturnT, ParamT>;

    void AddReceiver(Receiver* receiver) {
        if (receiver && std::find(m_receivers.begin(), m_receivers.end(), receiver) == m_receivers.end()) {
            m_receivers.push_back(receiver);
        }
    }
    void RemoveReceiver(Receiver* receiver) {
        m_receivers.erase(std::remove(m_receivers.begin(), m_receivers.end(), receiver), m_receivers.end());
    }
    // Hands param to each receiver until one answers false (or a value that converts to
    // false). A receiver removed by an earlier one during the broadcast is skipped.
    void Broadcast(ParamT param) {
        std::vector<Receiver*> receivers = m_receivers;
        for (Receiver* r : receivers) {
            if (std::find(m_receivers.begin(), m_receivers.end(), r) == m_receivers.end()) continue;
            if (!static_cast<bool>(r->Receive(param))) break;
        }
    }
    std::size_t Count() const { return m_receivers.size(); }

private:
    std::vector<Receiver*> m_receivers;
};

// A receiver that is also a base of a window class.
template <class ReturnT, class ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {};

// The toolkit's web-browser event interface: every handler does nothing. Windows that
// host no browser control may still carry it as a base.
class CWebBrowserEventHandler {
public:
    virtual ~CWebBrowserEventHandler() = default;
};

}  // namespace DuiLib
