-- zindrel's shipped computer player.
--
-- It works out when every cell will burn (fuse times, chain reactions, bricks
-- that a first blast clears for a later one), walks only where it can be
-- before a cell burns or after it has cooled down, lays a bomb only when a
-- timed escape exists, and collects power-ups. When the arena closes in, a
-- closing cell counts as a flame that never dies. Built-in players run from a
-- bomb to the nearest cell that no cross covers, whatever the fuses say: it
-- predicts that run and lays bombs where it ends in a flame or nowhere.
--
-- The board is planned afresh only when something changed (a bomb came or
-- went, a waypoint was reached, or a short time passed); in between the ant
-- follows its path. Cells are numbered idx = y * 30 + x.

local W, H = 30, 22
local EMPTY, WALL, BRICK, PU_BOMB, PU_RANGE = 0, 1, 2, 3, 4
local STEP_MS = 150     -- one cell at full speed
local BURN_MS = 500
local FUSE_MS = 2500
local MARGIN_MS = 60    -- slack around every burning window
local LEAVE_MS = 110    -- time the damage box needs to leave a cell it stands in
local REPLAN_MS = 250   -- plan again at least this often
local BUDGET = 15000    -- stop searching well before the line budget
local HUNT_MS = 40000   -- from here on enemies come before bricks
local NEAR = 3          -- no bomb for bricks with an enemy this close
local KILL_DIST = 10    -- enemies this close are checked for a kill before each bomb
local REACT_MS = 60     -- how late an enemy in danger starts running
local SCAN_MS = 300     -- look for cells where a bomb kills this often,
local SCAN_DIST = 14    -- around enemies this close,
local SCAN_REACH = 4    -- up to this far from the enemy in its row or column,
local SCAN_BUDGET = 7000  -- and stop looking past this many line events
local CLOSE_IN = 80     -- hunting: closing in on an enemy, less 4 per cell of distance
local EXPOSED_STEPS = 4 -- a safe cell in an enemy's line counts as this much further
local KILL_SCORE = 250  -- a cell where a bomb kills, against 90 for a power-up
local BRICK_MINE = 1    -- own bombs ticking at once while clearing bricks
local TOWARDS = 1       -- hunting: bricks nearer an enemy are worth this much more per cell
local TRAP_BONUS = 100  -- for standing in line with an enemy in a dead end
local CLOSE_LOOK = 5000 -- cells that close within this many ms are kept clear of
local CLOSE_MARGIN = 250  -- and left this long before they close
local OFF = { 1, -1, W, -W }  -- right, left, down, up
local ROOM = 40         -- an enemy shares a space this small or smaller: room is scarce
local TRAP_DIST = 8     -- enemies this close are checked for a trap before each bomb
local SHY_DIST = 3      -- shy: cells this close to an enemy
local SHY_COST = 40     -- cost this much more
local SHY_WATCH = 8     -- shy: with an enemy this close,
local DEAD_END_COST = 60  -- a cell with one way out costs this much more

-- What the levels change. react: how late other players' bombs are noticed;
-- hunt: hunting at all; trap: lay bombs that leave an enemy no way out once
-- room is scarce, and from how far before the walls move (ms); bold: trap
-- bombs need a way out of our own cross only, not of the enemies' answers;
-- look: how long before a cell closes it counts as burning (CLOSE_LOOK);
-- final: from how long before the last cell closes to make for the cells
-- that close last; dig: how long before the space we stand in closes to bomb
-- our way deeper, enemies close by or not; shy: once the walls move, wait for
-- enemies rather than close in; meek: give way in a shared cell whatever the
-- slots; careless: the share of walks planned without a look at the flames;
-- huntMs, scanMs: HUNT_MS and SCAN_MS of the level.
local LEVELS = {
  easy = { react = 900, hunt = false, trap = nil, bold = false, look = 3000, meek = true, careless = 0.05 },
  normal = { react = 0, hunt = true, trap = 0, bold = false },
  hard = { react = 0, hunt = true, trap = 1e9, bold = true, look = 9500, final = 45000, dig = 20000, shy = true, huntMs = 20000, scanMs = 150 },
}
local lv = LEVELS.normal

local clock = 0
local burnUntil = {}    -- idx -> clock when its flame dies (flames we saw start)
local known = {}        -- idx -> range of every bomb seen in the last call
local path = {}         -- waypoints still to walk, path[1] next
local layBomb = false
local lastPlan = -1000
local me, selfSlot
local closeAt = {}      -- idx -> clock when the arena's wall closes the cell
local endgame = false   -- the walls are coming or room is scarce: trap enemies
local waitUntil = 0     -- a bomb of another player not yet noticed until then
local finalPhase = false  -- the last cells are near closing: get in deepest
local digging = false   -- our space closes soon and bricks wall it in

-- The dice of the careless: a fixed sequence per slot, so a round plays the
-- same every time.
local dice = 0
local function roll()
  if dice == 0 then dice = 4711 + 7919 * selfSlot end
  dice = (dice * 16807) % 2147483647
  return dice / 2147483647
end
local function anywhere() return true end

-- The arena closes clockwise from the top-left inner corner, ring by ring
-- inward: rank[idx] is the cell's place in that order, LAST the final cell's.
local rank, LAST = {}, (W - 2) * (H - 2) - 1
do local n, l, t, r, b = 0, 1, 1, W - 2, H - 2
  while l <= r and t <= b do
    for x = l, r do rank[t * W + x] = n; n = n + 1 end
    for y = t + 1, b do rank[y * W + r] = n; n = n + 1 end
    if t < b then for x = r - 1, l, -1 do rank[b * W + x] = n; n = n + 1 end end
    if l < r then for y = b - 1, t + 1, -1 do rank[y * W + l] = n; n = n + 1 end end
    l, t, r, b = l + 1, t + 1, r - 1, b - 1
  end
end

-- Board as a flat table, walls and bricks as the board says. Read whole
-- once; afterwards only where it can change: along the arms of a bomb that
-- went off (bricks, burnt power-ups) and under the players (picked up).
local cell = {}
local function readGrid(grid)
  for y = 0, H - 1 do local row = grid[y]; local b = y * W
    for x = 0, W - 1 do cell[b + x] = row[x] end
  end
end

local function readArms(grid, k, r)
  for d = 1, 4 do local o, c = OFF[d], k
    for _ = 1, r do c = c + o; local v = cell[c]; if v == nil or v == WALL then break end; cell[c] = grid[(c - c % W) / W][c % W] end
  end
end

-- Cells that a bomb at idx of reach r burns, given bricks cleared before time t.
local function cross(idx, r, t, gone, out)
  out[#out + 1] = idx
  for d = 1, 4 do local o, c = OFF[d], idx
    -- Hot loops are kept on one line: the budget counts lines.
    for _ = 1, r do c = c + o; local v = cell[c]; if v == nil or v == WALL then break end; out[#out + 1] = c; if v == BRICK and not (gone[c] and gone[c] < t) then if not gone[c] then gone[c] = t end break end end
  end
  return out
end

-- A closing cell is as deadly as a flame that never dies; once closed, it is wall.
local function closingWindows(ws, we)
  for c, u in pairs(closeAt) do local t = u - clock - CLOSE_MARGIN; if u <= clock then cell[c] = WALL; closeAt[c] = nil elseif t <= (lv.look or CLOSE_LOOK) then if not ws[c] or t < ws[c] then ws[c] = t end; we[c] = 1e9 end end
end

-- When each cell closes, from the state's closing cells.
local function noteClosing(cells)
  for y, row in pairs(cells) do for x, ms in pairs(row) do closeAt[y * W + x] = clock + ms end end
end

-- Burning windows of every cell: ws[idx], we[idx] (start and end, ms from
-- now). Bombs go off by fuse or when a flame reaches them, in time order.
-- extra: bombs that are not there yet, each {idx, range}.
local function windows(bombs, extra)
  local list, at, ws, we, gone, done = {}, {}, {}, {}, {}, {}
  for i = 1, #bombs do local b = bombs[i]; local k = b.y * W + b.x; list[#list + 1] = { k = k, r = b.range, t = b.remaining_ms }; at[k] = list[#list] end
  for i = 1, extra and #extra or 0 do local x = extra[i]; if not at[x[1]] then list[#list + 1] = { k = x[1], r = x[2], t = FUSE_MS }; at[x[1]] = list[#list] end end
  -- The next bomb to go off, then its cross. Each cell burns from its first
  -- flame to the end of its last; a bomb on it goes off with the first.
  for _ = 1, #list do local best; for i = 1, #list do local b = list[i]; if not done[b] and (not best or b.t < best.t) then best = b end end; done[best] = true; local t = best.t; local cs = cross(best.k, best.r, t, gone, {}); for i = 1, #cs do local c = cs[i]; if not ws[c] or t < ws[c] then ws[c] = t end; if not we[c] or t + BURN_MS > we[c] then we[c] = t + BURN_MS end; local o = at[c]; if o and not done[o] and o.t > t then o.t = t end end end
  for c, u in pairs(burnUntil) do if u <= clock then burnUntil[c] = nil else ws[c] = 0; if not we[c] or we[c] < u - clock then we[c] = u - clock end end end
  -- Kept on the return's line: without closing cells this costs no line event.
  if next(closeAt) then closingWindows(ws, we) end return ws, we, gone
end

-- The same with one more bomb of ours at k, laid now: a cheap overlay on the
-- board's windows, when that bomb neither sets off another nor is set off
-- early; nil otherwise.
local function withBomb(ws, we, gone, k, r)
  if ws[k] then return nil end
  local cs = cross(k, r, FUSE_MS, gone, {})
  local ows, owe = setmetatable({}, { __index = ws }), setmetatable({}, { __index = we })
  for i = 1, #cs do local c = cs[i]
    if known[c] then return nil end
    if not ws[c] then ows[c] = FUSE_MS end
    if not we[c] or we[c] < FUSE_MS + BURN_MS then owe[c] = FUSE_MS + BURN_MS end
  end
  return ows, owe
end

local function walkable(c) local v = cell[c]; return v == EMPTY or v == PU_BOMB or v == PU_RANGE end

-- Ways out of cell c: walkable neighbours without a bomb. One line: the
-- walk's goal asks it for every cell.
local function exits(c, blocked) local k = 0; for d = 1, 4 do local x = c + OFF[d]; if walkable(x) and not blocked[x] then k = k + 1 end end; return k end

-- Safe to be in cell c from a to b (ms from now)?
local function clear(ws, we, c, a, b)
  local s = ws[c]; return s == nil or s > b + MARGIN_MS or we[c] < a - MARGIN_MS
end

-- Breadth-first search from the ant's cell with arrival times. pass(c, t)
-- says a cell may be entered at time t, goal(c, t, depth) scores it (nil: no
-- goal). Returns the best scored path as a list of waypoints.
local function search(start, blocked, maxDepth, pass, goal)
  local prev, depth, queue, head = { [start] = -1 }, { [start] = 0 }, { start }, 1
  local bestScore, best = goal(start, 0, 0), start
  -- The budget counts lines, so the inner loop is kept on one line.
  while head <= #queue and line_counter < BUDGET do
    -- Cells leave the queue in order of depth: past maxDepth, all are.
    local c = queue[head]; head = head + 1; local dn = depth[c] + 1; local t = dn * STEP_MS; if dn > maxDepth then break end
    for d = 1, 4 do local n = c + OFF[d]; local v = cell[n]; if prev[n] == nil and (v == EMPTY or v == PU_BOMB or v == PU_RANGE) and not blocked[n] and pass(n, t) then prev[n] = c; depth[n] = dn; queue[#queue + 1] = n; local sc = goal(n, t, dn); if sc and (not bestScore or sc > bestScore) then bestScore, best = sc, n end end end
  end
  if not bestScore then return nil end
  local out, c = {}, best
  while c ~= start do table.insert(out, 1, c); c = prev[c] end
  return out, bestScore
end

-- Bricks that a bomb at c of reach r would burn.
local function bricksInCross(c, r)
  local bricks = 0
  for d = 1, 4 do local o, n = OFF[d], c
    for _ = 1, r do n = n + o; local v = cell[n]
      if v == nil or v == WALL then break end
      if v == BRICK then bricks = bricks + 1; break end
    end
  end
  return bricks
end

-- No wall or brick between two cells of one row or column.
local function inLine(a, b)
  if a == b then return true end
  local step = (a % W == b % W) and W or 1
  if b < a then step = -step end
  local c = a + step
  while c ~= b do local v = cell[c]; if v == WALL or v == BRICK then return false end; c = c + step end
  return true
end

-- A path out of every cell that will burn, to one that stays cool, reached
-- in time. roomy: the cell it ends in must not be a dead end.
local foes = {}          -- enemies that could lay a bomb, for this plan
local function exposed(n)
  local x, y = n % W, (n - n % W) / W
  for i = 1, #foes do local p = foes[i]; if (p.cell_x == x or p.cell_y == y) and math.abs(p.cell_x - x) + math.abs(p.cell_y - y) <= p.bomb_range + 1 and inLine(n, p.cell_y * W + p.cell_x) then return true end end
  return false
end

local function flee(start, ws, we, blocked, roomy)
  local function pass(n, t) return clear(ws, we, n, t - STEP_MS + 40, t + LEAVE_MS) end
  local function goal(n, t, dn)
    if not clear(ws, we, n, t - STEP_MS + 40, 1e9) then return nil end
    -- Rather not in line with an enemy that could answer with a bomb.
    -- Near the end, rather deeper in the closing order.
    if exposed(n) then dn = dn + EXPOSED_STEPS end; if finalPhase then dn = dn - rank[n] end
    if roomy then local free = 0
      for d = 1, 4 do local x = n + OFF[d]; if walkable(x) and not blocked[x] and not ws[x] then free = free + 1 end end
      if free < 2 then return nil end
    end
    return 1000 - dn
  end
  return search(start, blocked, 14, pass, goal)
end

-- No timed way out for an enemy at e: every cell it reaches in time burns or
-- closes. Its own cell does not hold it up.
local function trapped(e, ws, we, blocked)
  local was = blocked[e]; blocked[e] = nil
  local out = flee(e, ws, we, blocked, false)
  blocked[e] = was
  return out == nil
end

-- How deep the space we stand in reaches into the closing order: the latest
-- place among the cells we could walk to if no bomb were in the way.
local function spaceDepth(here)
  local seen, queue, head, deepest = { [here] = true }, { here }, 1, rank[here] or 0
  while queue[head] and deepest < LAST - 20 do
    local c = queue[head]; head = head + 1
    for d = 1, 4 do local n = c + OFF[d]; local v = cell[n]; if not seen[n] and v ~= nil and v ~= WALL and v ~= BRICK then seen[n] = true; queue[#queue + 1] = n; if rank[n] > deepest then deepest = rank[n] end end end
  end
  return deepest
end

-- Digging: a cell beside a brick that leads deeper than our space reaches.
local digDepth = LAST
local function digScore(n)
  local best = -1e9
  for d = 1, 4 do local b = n + OFF[d]; if cell[b] == BRICK and rank[b] > digDepth then best = math.max(best, 150 + (rank[b] - digDepth) / 4) end end
  return best
end

-- Near the end: make for the last cells; walled in among bricks in a space
-- that closes soon: dig deeper.
local function closingPlans(startMs, here)
  finalPhase = lv.final ~= nil and startMs + LAST * 100 <= lv.final
  if lv.dig and startMs <= lv.dig then
    digDepth = spaceDepth(here)
    digging = digDepth < LAST - 20 and startMs + digDepth * 100 <= lv.dig
  end
end

-- Room is scarce when an enemy shares a space of at most ROOM cells with us
-- (bricks and walls bound it; bombs do not).
local function scarce(here, enemyPlayer)
  local seen, queue, head, near = { [here] = true }, { here }, 1, false
  while queue[head] and #queue <= ROOM do
    local c = queue[head]; head = head + 1
    for d = 1, 4 do local n = c + OFF[d]; local v = cell[n]; if not seen[n] and v ~= nil and v ~= WALL and v ~= BRICK then seen[n] = true; queue[#queue + 1] = n; if enemyPlayer[n] then near = true end end end
  end
  return near and #queue <= ROOM
end

-- The built-in player's way out of danger: the first cell beside it that no
-- cross covers, else the nearest such cell, through covered cells but never
-- onto a bomb. Stops at the first such cell: it knows no fuse times.
local function builtinFlee(start, ws, blocked)
  local prev, queue, head = { [start] = -1 }, { start }, 1
  while queue[head] do
    local c = queue[head]; head = head + 1
    for d = 1, 4 do local n = c + OFF[d]; local v = cell[n]; if prev[n] == nil and (v == EMPTY or v == PU_BOMB or v == PU_RANGE) and not blocked[n] then prev[n] = c; if not ws[n] then local out, k = {}, n; while k ~= start do table.insert(out, 1, k); k = prev[k] end; return out end; queue[#queue + 1] = n end end
  end
end

-- Does a built-in player at e burn, running its usual way out?
local function builtinDies(e, ws, we, blocked)
  if not ws[e] then return false end
  local out = builtinFlee(e, ws, blocked)
  if not out then return true end  -- it stands still
  if not clear(ws, we, e, 0, REACT_MS + LEAVE_MS) then return true end
  for i = 1, #out do local t = i * STEP_MS + REACT_MS
    if not clear(ws, we, out[i], t - STEP_MS + 40, t + LEAVE_MS) then return true end
  end
  return false
end

-- Cells where a bomb of ours would kill an enemy, found every SCAN_MS: cells
-- in line with an enemy close by, each tried with the bomb added.
local killSpots, nextScan = {}, 0
local function scanKillSpots(bombs, blocked, enemies, here, bws, bwe, bgone)
  killSpots = {}
  local r = me.bomb_range
  local hx, hy = here % W, (here - here % W) / W
  for i = 1, #enemies do local e = enemies[i]
    local ex, ey = e % W, (e - e % W) / W
    if math.abs(ex - hx) + math.abs(ey - hy) <= SCAN_DIST then
      for d = 1, 4 do local o, c = OFF[d], e
        for _ = 1, math.min(r, SCAN_REACH) do c = c + o; local v = cell[c]
          if v == nil or v == WALL or v == BRICK or line_counter > SCAN_BUDGET then break end
          if not blocked[c] and killSpots[c] == nil then
            local ws, we = withBomb(bws, bwe, bgone, c, r)
            if not ws then ws, we = windows(bombs, { { c, r } }) end
            blocked[c] = true
            killSpots[c] = (builtinDies(e, ws, we, blocked) or endgame and trapped(e, ws, we, blocked)) and flee(c, ws, we, blocked, false) ~= nil
            blocked[c] = nil
          end
        end
      end
    end
  end
end

-- No cool cell within reach: buy time, towards the cell that burns last.
-- Two ants in one cell die in one step, and a round that ends so has no
-- winner: leave a cell to the enemy who holds it (in a shared cell, the
-- higher slot gives way).
local holder = {}        -- idx -> slot of the enemy standing there, for this plan
local function stall(start, ws, we, blocked)
  local function pass(n, t) return clear(ws, we, n, t - STEP_MS + 40, t + LEAVE_MS) end
  -- Near the end a cell that closes later is worth a longer walk.
  local slow = finalPhase and 0.25 or 1
  local function goal(n, t, dn) local h = holder[n]; if h and (n ~= start or h < selfSlot or lv.meek) then return -1e7 - t end; return (ws[n] or 1e6) - slow * t end
  return search(start, blocked, 10, pass, goal)
end

local function plan(s)
  local cx, cy = me.cell_x, me.cell_y; if s.closing then noteClosing(s.closing.cells) end
  local here = cy * W + cx
  local bombs = s.bombs
  local blocked = {}
  local mine = 0
  for i = 1, #bombs do local b = bombs[i]; blocked[b.y * W + b.x] = true; if b.owner == selfSlot then mine = mine + 1 end end
  blocked[here] = nil
  local enemies, enemyPlayer = {}, {}
  foes = {}
  holder = {}
  for i = 1, 4 do local p = s.players[i]
    if p.slot ~= selfSlot and p.active and p.alive then local e = p.cell_y * W + p.cell_x; enemies[#enemies + 1] = e; enemyPlayer[e] = p; holder[e] = p.slot; if p.active_bombs < p.max_bombs then foes[#foes + 1] = p end end
  end
  endgame = false
  finalPhase, digging = false, false
  if s.closing then closingPlans(s.closing.start_ms, here) end
  if lv.trap and s.closing and s.closing.start_ms <= lv.trap then endgame = true
  elseif lv.trap then
    for i = 1, #enemies do local e = enemies[i]; if math.abs(e % W - cx) + math.abs((e - e % W) / W - cy) <= TRAP_DIST then endgame = scarce(here, enemyPlayer) break end end
  end
  -- Flames the host sees that we did not see start: treat as fresh.
  local bombRow, bombCol = {}, {}
  for i = 1, #bombs do local b = bombs[i]; bombRow[b.y] = true; bombCol[b.x] = true end
  for y, row in pairs(s.danger) do for x in pairs(row) do local c = y * W + x; if not burnUntil[c] and not bombRow[y] and not bombCol[x] then burnUntil[c] = clock + BURN_MS end end end
  local ws, we, gone = windows(bombs)
  layBomb = false
  -- In a cell that will burn: the nearest cell that stays cool, reached in time.
  if ws[here] then
    path = flee(here, ws, we, blocked, false) or stall(here, ws, we, blocked) or {}
    return
  end
  -- Bomb here? Only with a timed way out of the bomb's own cross into a cell
  -- that is no dead end, even if every enemy close by answers with a bomb of
  -- its own where it stands.
  local canBomb = me.active_bombs < me.max_bombs and not known[here]
  if canBomb then
    local bricks = bricksInCross(here, me.bomb_range)
    local mineOnly = { { here, me.bomb_range } }
    local worst = { { here, me.bomb_range } }
    local bl2, blWorst = {}, {}
    for k in pairs(blocked) do bl2[k] = true; blWorst[k] = true end
    bl2[here] = true
    local kill, near, sure = false, false, false
    local ws2, we2 = withBomb(ws, we, gone, here, me.bomb_range)
    if not ws2 then ws2, we2 = windows(bombs, mineOnly) end
    for i = 1, #enemies do local e = enemies[i]
      local ex, ey = e % W, (e - e % W) / W
      local dist = math.abs(ex - cx) + math.abs(ey - cy)
      local p = enemyPlayer[e]
      if dist <= NEAR then near = true end
      -- An enemy running from a bomb lays none of its own.
      if dist <= 8 and not ws2[e] and p.active_bombs < p.max_bombs then worst[#worst + 1] = { e, p.bomb_range }; blWorst[e] = true end
      if dist <= KILL_DIST and ws2[e] and builtinDies(e, ws2, we2, bl2) then kill = true end
      if endgame and not sure and dist <= TRAP_DIST and ws2[e] and trapped(e, ws2, we2, bl2) and not trapped(e, ws, we, blocked) then sure = true end
    end
    local forKill = kill or sure
    local forBricks = (digging or not near) and mine < BRICK_MINE and bricks > 0
    if forKill or forBricks then
      local ws3, we3 = windows(bombs, worst)
      local out = flee(here, ws3, we3, blWorst, true)
      if not out then out = flee(here, ws3, we3, blWorst, false) end
      -- A trapped enemy answers with no bomb: the bold need only leave our own cross.
      if not out and sure and lv.bold then out = flee(here, ws2, we2, bl2, false) end
      if out and #out <= 6 then layBomb = true; path = out; return end
    end
  end
  -- Walk to the best spot: power-ups first, then places to bomb bricks,
  -- then close to an enemy. Never through a cell that will burn.
  local r = me.bomb_range
  local armed = me.active_bombs < me.max_bombs
  -- Once the ant is well equipped, or late in the round, enemies come first.
  local hunting = lv.hunt and (clock > (lv.huntMs or HUNT_MS) or endgame or (me.max_bombs >= 3 and r >= 4))
  local hunt = hunting and 150 or 75
  -- Once the walls move, the shy wait for enemies to come rather than close in.
  local shy = lv.shy and s.closing ~= nil and s.closing.start_ms <= 0
  local enemyNear = false
  if shy then for i = 1, #enemies do local e = enemies[i]; if math.abs(e % W - cx) + math.abs((e - e % W) / W - cy) <= SHY_WATCH then enemyNear = true end end end
  -- Enemies with at most one way out of their cell are worth a detour.
  local enemyExits = {}
  for i = 1, #enemies do local e = enemies[i]; enemyExits[e] = exits(e, blocked) end
  -- The careless now and then walk as if nothing burned (one line: no line event more for the others).
  local function pass(n, t) return not ws[n] or we[n] < t - STEP_MS - MARGIN_MS end; if lv.careless and roll() < lv.careless then pass = anywhere end
  local puBomb = (me.max_bombs < 5) and 90 or 20
  local puRange = (r < 7) and 85 or 15
  local ex, ey = {}, {}
  for i = 1, #enemies do local e = enemies[i]; ex[i], ey[i] = e % W, (e - e % W) / W end
  if armed and lv.hunt and clock >= nextScan then nextScan = clock + (lv.scanMs or SCAN_MS); scanKillSpots(bombs, blocked, enemies, here, ws, we, gone) end
  -- Runs for every cell the walk reaches: few lines.
  local function goal(n, t, dn)
    -- Power-ups, and cells where a bomb kills,
    local v, sc, nx, ny = cell[n], -1e9, n % W, (n - n % W) / W; if v == PU_BOMB then sc = puBomb elseif v == PU_RANGE then sc = puRange end; if armed and killSpots[n] then sc = KILL_SCORE end; if finalPhase then sc = math.max(sc, rank[n] - 300) end
    -- cells beside bricks (when hunting, those near an enemy),
    if armed and not known[n] then local b = (cell[n + 1] == BRICK and 1 or 0) + (cell[n - 1] == BRICK and 1 or 0) + (cell[n + W] == BRICK and 1 or 0) + (cell[n - W] == BRICK and 1 or 0)
      if b > 0 then local v2 = 30 + 12 * b; if digging then v2 = v2 + digScore(n) end; if hunting then local near = 99; for i = 1, #enemies do local dd = math.abs(ex[i] - nx) + math.abs(ey[i] - ny); if dd < near then near = dd end end; v2 = v2 - TOWARDS * near end; if v2 > sc then sc = v2 end end
    end
    -- and cells near an enemy, in its line within our reach above all.
    -- The shy keep out of dead ends while an enemy could close them.
    local pen = 0; if shy and enemyNear and exits(n, blocked) <= 1 then pen = DEAD_END_COST end; for i = 1, #enemies do local dd = math.abs(ex[i] - nx) + math.abs(ey[i] - ny); local v3 = (hunting and dd > 2) and (CLOSE_IN - 4 * dd) or (25 - 2 * dd); if armed and dd <= r and (ex[i] == nx or ey[i] == ny) and inLine(n, enemies[i]) then v3 = hunt - 2 * dd + (enemyExits[enemies[i]] <= 1 and TRAP_BONUS or 0) end; if shy then v3 = -1e9; if dd <= SHY_DIST then pen = pen + SHY_COST end end; if v3 > sc then sc = v3 end end
    return sc - 3 * dn - pen
  end
  local out = search(here, blocked, 40, pass, goal)
  path = out or {}
end

local function wentOff(grid, k, r)
  local cs = cross(k, r, 0, {}, {})
  for i = 1, #cs do burnUntil[cs[i]] = clock + BURN_MS end
  readArms(grid, k, r)
end

-- Bombs that went off since the last call: their cells burn now.
-- Bomb cells in the board's order as last seen: most calls find the list
-- unchanged, which one pass over it tells.
local seen = {}
local function noteExplosions(s)
  local bombs, n = s.bombs, #s.bombs
  if n == #seen then local same = true; for i = 1, n do if seen[i] ~= bombs[i].y * W + bombs[i].x then same = false break end end; if same then return false end end
  local now = {}
  seen = {}
  for i = 1, n do local b = bombs[i]; local k = b.y * W + b.x; now[k] = b.range; seen[i] = k end
  local changed = false
  for k, r in pairs(known) do if not now[k] then changed = true; wentOff(s.grid, k, r) end end
  for i = 1, n do local b = bombs[i]; if not known[seen[i]] then changed = true; if b.owner ~= selfSlot and lv.react > 0 then waitUntil = clock + lv.react end end end
  known = now
  return changed
end

local function centred(c)
  local x, y = c % W, (c - c % W) / W
  return math.abs(me.x - x * 32) <= 3.5 and math.abs(me.y - y * 32) <= 3.5
end

function compute_input(s)
  -- One line for what every call does first: the budget counts lines.
  clock = clock + s.dt_ms; selfSlot = s.self; me = s.players[s.self + 1]; lv = LEVELS[s.level] or LEVELS.normal
  if not cell[0] then readGrid(s.grid) end
  for i = 1, 4 do local p = s.players[i]; cell[p.cell_y * W + p.cell_x] = s.grid[p.cell_y][p.cell_x] end
  local here = me.cell_y * W + me.cell_x
  local changed = noteExplosions(s)
  if path[1] and path[1] == here and centred(here) then table.remove(path, 1); changed = true end
  -- Slow to notice another's bomb: no new plan until then, and one right after.
  if clock < waitUntil then changed = false; lastPlan = -1000 end
  if clock >= waitUntil and (changed or clock - lastPlan >= (path[1] and REPLAN_MS or 100)) then
    lastPlan = clock
    plan(s)
  end
  local out = {}
  -- Lay it standing still: a step first could carry the ant into the next cell.
  if layBomb then layBomb = false; out.bomb = true; return out end
  local nxt = path[1]
  if nxt == here then
    -- Still entering the waypoint: walk on to its centre.
    local x, y = here % W, (here - here % W) / W
    local ox, oy = x * 32 - me.x, y * 32 - me.y
    if math.abs(ox) >= math.abs(oy) then if ox > 0 then out.right = true elseif ox < 0 then out.left = true end
    else if oy > 0 then out.down = true elseif oy < 0 then out.up = true end end
    if math.abs(ox) < 1 and math.abs(oy) < 1 then table.remove(path, 1) end
    return out
  end
  if nxt then
    local d = nxt - here
    if d == 1 then out.right = true elseif d == -1 then out.left = true
    elseif d == W then out.down = true elseif d == -W then out.up = true
    else path = {} end
    return out
  end
  -- Standing: keep the damage box in the middle of the cell.
  local ox, oy = me.cell_x * 32 - me.x, me.cell_y * 32 - me.y
  if math.abs(ox) > 4 then if ox > 0 then out.right = true else out.left = true end
  elseif math.abs(oy) > 4 then if oy > 0 then out.down = true else out.up = true end end
  return out
end
