#include "classSound.h"

#include <Sound.h>

classSound::classSound(const char* path, const char* name)
	: player(NULL),
	  playId(0),
	  sound(NULL),
	  ready(false)
{
	entry.SetTo(path, true);
	if (!entry.Exists() || entry.InitCheck() != B_OK || !LoadSound(path))
		return;
	ready = true;
	player = new BSoundPlayer(&format, name, NULL, NULL, NULL);
	player->SetVolume(1.0);
}

classSound::~classSound()
{
	if (!ready)
		return;
	sound->ReleaseRef();
	player->Stop(true, true);
	delete player;
}

// The path was given to the entry already; the sound is read from its ref.
bool
classSound::LoadSound(const char*)
{
	if (entry.GetRef(&ref) != B_OK)
		return false;
	sound = new BSound(&ref, true);
	format = sound->Format();
	if (sound->InitCheck() == B_OK)
		return true;
	// Not ready: nothing will use it.
	sound->ReleaseRef();
	sound = NULL;
	return false;
}

void
classSound::PlaySound()
{
	if (!ready || IsPlaying())
		return;
	player->Stop(true, true);
	player->Start();
	playId = player->StartPlaying(sound, 0);
}

bool
classSound::IsPlaying()
{
	if (!ready)
		return false;
	if (player->HasData())
		return true;
	return player->IsPlaying(playId);
}
