// Bullet's memory, in an order of its own: every block Bullet asks for comes from one reserved
// region, handed out in the order of Bullet's own requests and taken back per size, so the
// blocks' addresses (which Bullet's broadphase compares when it re-sorts its tree) follow only
// what the physics did, not what the rest of the game allocated.
#pragma once

namespace td::bullet_memory {

// Routes Bullet's allocations through the region; called before the first Bullet object is
// made (the physics world's first member). In a browser Bullet keeps the ordinary heap.
void Install();

}  // namespace td::bullet_memory
