// ModalResult: the answer that the opener of a modal window (an alert, an
// open menu) waits for. Shared between the two, so either side may go first;
// the first answer counts.
#ifndef _MODAL_RESULT_H
#define _MODAL_RESULT_H

#include <Looper.h>
#include <OS.h>
#include <Window.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

template <typename T> class ModalResult {
public:
	// Answers with value, unless an answer came first.
	void Finish(T value)
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (!fFinished)
				fValue = value;
			fFinished = true;
		}
		fDone.notify_all();
	}

	// Waits for the answer, calling meanwhile (if given) every few
	// milliseconds. A window that waits cannot handle its own updates, so
	// it keeps drawing from here meanwhile.
	T Wait(const std::function<void()>& meanwhile = nullptr)
	{
		BWindow* caller = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
		std::unique_lock<std::mutex> lock(fLock);
		while (!fFinished) {
			fDone.wait_for(lock, std::chrono::milliseconds(30));
			if (fFinished)
				break;
			lock.unlock();
			if (caller != nullptr)
				caller->UpdateIfNeeded();
			if (meanwhile)
				meanwhile();
			lock.lock();
		}
		return fValue;
	}

private:
	std::mutex fLock;
	std::condition_variable fDone;
	bool fFinished = false;
	T fValue{};
};

#endif
